/*
 * Finds the application bundle that encloses the agent's own and reads names, strings and the
 * preferences path from the two. getMainAppPath walks up the folders; mainAppBundle builds on it,
 * and mainAppString and getPlistPath build on that, so each call repeats the walk. Whatever is
 * missing on the way ends in an empty string, nullptr or nullopt.
 */
#include "agent/MainAppLocator.h"

#include "agent/PerchApp_Utility.h"
#include "settings/PreferencesLocation.h"

#include <QDir>
#include <QFileInfo>

namespace perch::agent {

MainAppLocator::MainAppLocator(std::optional<Bundle> own) : mOwn(std::move(own)) {}

MainAppLocator MainAppLocator::forRunningProgram() {
    const Bundle* own = Bundle::main();
    return MainAppLocator(own ? std::optional<Bundle>(*own) : std::nullopt);
}

QString MainAppLocator::ownBundlePath() const {
    return mOwn ? QString::fromStdString(mOwn->bundlePath()) : QString();
}

const Value* MainAppLocator::objectFromInfoDict(const QString& key) const {
    return PerchApp_Utility::objectFromInfoDict(key, ownBundle());
}

QString MainAppLocator::stringFromInfoDict(const QString& key) const {
    const Value* value = objectFromInfoDict(key);
    return value && value->isString() ? QString::fromStdString(*value->asString()) : QString();
}

QString MainAppLocator::getMainAppPath() const {
    const QString ownPath = ownBundlePath();
    const QString wanted =
        stringByDeletingPathExtension(stringFromInfoDict(QStringLiteral("QMMainAppName")));
    if (ownPath.isEmpty() || wanted.isEmpty())
        return {};

    // From /Applications/Main.app/Contents/Library/Agent.app with "Main" wanted, the walk passes
    // Library and Contents and stops at Main.app if its program file is called Main. The folder's
    // own name is not compared, so a renamed bundle is still found.
    QString current = ownPath;
    for (;;) {
        const QString last = current.section(QLatin1Char('/'), -1);
        // The agent's own bundle is skipped, as is a folder called just ".app". An .app folder
        // whose program has another name does not end the walk.
        if (last.endsWith(QLatin1String(".app")) && last.size() > 4 && current != ownPath) {
            if (const auto bundle = Bundle::withPath(current.toStdString())) {
                const auto executable = bundle->executablePath();
                if (executable &&
                    QFileInfo(QString::fromStdString(*executable)).fileName() == wanted)
                    return current;
            }
        }
        const int slash = current.lastIndexOf(QLatin1Char('/'));
        // The path gets shorter each round. At "/Applications" the slash is at index 0, so current
        // becomes empty and the walk ends without an answer.
        current = slash > 0 ? current.left(slash) : QString();
        if (current.size() < 2)
            return {};
    }
}

std::optional<Bundle> MainAppLocator::mainAppBundle() const {
    const QString path = getMainAppPath();
    if (path.isEmpty())
        return std::nullopt;
    return Bundle::withPath(path.toStdString());
}

std::optional<QString> MainAppLocator::mainAppString(const QString& key) const {
    const std::optional<Bundle> bundle = mainAppBundle();
    const Value* value = PerchApp_Utility::objectFromInfoDict(key, bundle ? &*bundle : nullptr);
    if (!value || !value->isString())
        return std::nullopt;
    return QString::fromStdString(*value->asString());
}

QString MainAppLocator::getPlistPath() const {
    const auto bundle = mainAppBundle();
    const auto identifier = bundle ? bundle->bundleIdentifier() : std::nullopt;
    if (!identifier)
        return {};
    return settings::preferencesFilePath(QDir::homePath() + QStringLiteral("/Library/Preferences"),
                                         *identifier, PerchApp_Utility::currentOSVersion());
}

} // namespace perch::agent
