/*
 * Builds application bundles on disk from the products of the build. The Info.plist of a built
 * bundle is read, changed where a test asks for it, and written to the new place; then the program
 * is linked and the resources are copied. The main application and the agent both go through
 * makeBundle, and the standard layout nests the second in the first. The results of these file
 * operations are not passed on, so a failed step shows only in what the bundle lacks.
 */
#include "BundleTree.h"

#include "platform/core/Bundle.h"
#include "platform/core/PropertyList.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace perch::test {
namespace {

// A hard link cannot cross file systems, so a copy with the same permissions takes its place when
// linking fails.
bool linkOrCopy(const QString& from, const QString& to) {
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::permissions(from));
}

void copyTree(const QString& from, const QString& to) {
    // Only files are visited, so an empty source folder has no counterpart in the copy.
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The path below from is kept: with from "/a/Resources", the file
        // "/a/Resources/en.lproj/X" goes to "en.lproj/X" under to.
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
    }
}

// Overriding {A: 1, B: 2} with {A: 3, B: Null} gives {A: 3}. Info that is not a dictionary counts
// as an empty one.
Value withOverrides(const Value& info, const Dictionary& overrides) {
    Dictionary merged = info.asDictionary() ? *info.asDictionary() : Dictionary{};
    for (const auto& [key, value] : overrides) {
        // The old entry goes first, because appending alone would leave the key in the list twice.
        std::erase_if(merged, [&key](const auto& entry) { return entry.first == key; });
        if (!value.isNull())
            merged.emplace_back(key, value);
    }
    return Value(std::move(merged));
}

} // namespace

bool writePlist(const QString& path, const Value& value) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const std::string xml = plist::toXml(value);
    // A short write counts as failure too, not just an error result.
    return file.write(xml.data(), static_cast<qint64>(xml.size())) ==
           static_cast<qint64>(xml.size());
}

QString builtAgentText(const QString& key) {
    // The bundle is loaded once, on first use, and kept for the whole run. If it cannot be loaded,
    // the key itself is returned.
    static const std::optional<Bundle> agent = Bundle::withPath(PERCH_AGENT_APP);
    return agent ? QString::fromStdString(agent->localizedString(key.toStdString())) : key;
}

// Symbolic links in the temporary folder's path are resolved, so paths built from the root match
// those that /proc reports. This relies on mDir being declared before mRootPath and so constructed
// first.
BundleTree::BundleTree() : mRootPath(QDir(mDir.path()).canonicalPath()) {}

std::optional<Bundle> BundleTree::bundleAt(const QString& path) {
    return Bundle::withPath(path.toStdString());
}

Value BundleTree::builtInfo(const QString& bundlePath) {
    auto info =
        plist::readFile((bundlePath + QStringLiteral("/Contents/Info.plist")).toStdString());
    return info ? *info : Value(Dictionary{});
}

QString BundleTree::makeBundle(const QString& relativePath, const std::optional<Value>& info,
                               const QString& program, const QString& resourcesFrom) {
    const QString path = mRootPath + QLatin1Char('/') + relativePath;
    QDir().mkpath(path + QStringLiteral("/Contents"));
    if (info) {
        writePlist(path + QStringLiteral("/Contents/Info.plist"), *info);
        const Value* executable = info->find("CFBundleExecutable");
        // The program is placed under the name that the Info.plist gives, whatever its own file
        // name is. Without a string there, no program is placed.
        if (!program.isEmpty() && executable && executable->isString()) {
            QDir().mkpath(path + QStringLiteral("/Contents/MacOS"));
            linkOrCopy(program, path + QStringLiteral("/Contents/MacOS/") +
                                    QString::fromStdString(*executable->asString()));
        }
    }
    if (!resourcesFrom.isEmpty())
        copyTree(resourcesFrom, path + QStringLiteral("/Contents/Resources"));
    return path;
}

QString BundleTree::makeMainApp(const QString& relativePath) {
    const QString built = QStringLiteral(PERCH_CONTRACT_APP);
    return makeBundle(relativePath, builtInfo(built),
                      built + QStringLiteral("/Contents/MacOS/PerchScan"),
                      built + QStringLiteral("/Contents/Resources"));
}

void BundleTree::silenceMainApp(const QString& bundlePath, bool endsAtOnce) {
    const QString program = bundlePath + QStringLiteral("/Contents/MacOS/PerchScan");
    QFile::remove(program); // a link to the built program: replaced, never written through
    QFile script(program);
    if (script.open(QIODevice::WriteOnly)) {
        script.write(
            "#!/bin/sh\n"
            "[ -n \"$PERCH_SCAN_LOG\" ] && echo \"started pid=$$\" >>\"$PERCH_SCAN_LOG\"\n");
        // With exec, sleep takes over the shell's process, so the logged pid stays the one to
        // signal.
        script.write(endsAtOnce ? "exit 0\n" : "exec sleep 600\n");
        script.close();
        // A newly written file is not executable, so the script could not be started without this.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

QString BundleTree::makeAgent(const QString& relativePath, const Dictionary& overrides) {
    const QString built = QStringLiteral(PERCH_AGENT_APP);
    // The overrides are merged before the bundle is made, so overriding CFBundleExecutable also
    // renames the linked program.
    return makeBundle(relativePath, withOverrides(builtInfo(built), overrides),
                      built + QStringLiteral("/Contents/MacOS/PerchAgent"),
                      built + QStringLiteral("/Contents/Resources"));
}

QString BundleTree::makeStandardLayout() {
    makeMainApp(QStringLiteral("Applications/PerchScan.app"));
    return makeAgent(
        QStringLiteral("Applications/PerchScan.app/Contents/Library/LoginItems/PerchAgent.app"));
}

} // namespace perch::test
