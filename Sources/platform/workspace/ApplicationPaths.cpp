// Finding an application by name: bundles in the application folders, then desktop entries.
#include "platform/workspace/Workspace.h"

#include "platform/workspace/DesktopEntries.h"

#include <QDir>
#include <QFileInfo>

namespace perch {
namespace {

// The order is the order of search: an application in the home folder hides one of the same name
// further on.
QStringList applicationFolders() {
    return {QDir::homePath() + QLatin1String("/Applications"),
            QStringLiteral("/usr/local/Applications"), QStringLiteral("/Applications")};
}

QString fromPath(const std::optional<std::string>& path) {
    return path ? QString::fromStdString(*path) : QString();
}

} // namespace

// Returns an empty string when nothing matches. An absolute path only has to exist; it is not
// searched for.
QString Workspace::fullPathForApplication(const QString& name) const {
    if (name.isEmpty())
        return {};
    if (QDir::isAbsolutePath(name))
        return QFileInfo::exists(name) ? QDir::cleanPath(name) : QString();
    // A relative path is refused, so a name cannot lead out of the folders searched.
    if (name.contains(QLatin1Char('/')))
        return {};
    const QString suffix = QStringLiteral(".app");
    // "Mail" and "Mail.app" both look for "Mail.app"; the name ".app" alone leaves nothing to look
    // for.
    const QString bare = name.endsWith(suffix) ? name.chopped(suffix.size()) : name;
    if (bare.isEmpty())
        return {};
    for (const QString& folder : applicationFolders()) {
        const QString candidate = folder + QLatin1Char('/') + bare + suffix;
        if (QFileInfo(candidate).isDir())
            return candidate;
    }
    const std::string text = bare.toStdString();
    // The id names one entry directly; matching by shown name, which goes through all
    // applications, comes last.
    if (QString path = fromPath(desktop::entryPathForId(text)); !path.isEmpty())
        return path;
    return fromPath(desktop::entryPathForName(text));
}

} // namespace perch
