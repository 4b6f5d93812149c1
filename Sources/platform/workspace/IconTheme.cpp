#include "platform/workspace/IconTheme.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace perch {
namespace {

const QString kFallbackTheme = QStringLiteral("Adwaita");
const QString kHicolor = QStringLiteral("hicolor");

// The freedesktop icon folders: ~/.icons, then icons/ in XDG_DATA_HOME and each of XDG_DATA_DIRS.
QStringList xdgIconFolders() {
    QStringList folders{QDir::homePath() + QLatin1String("/.icons")};
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << data + QLatin1String("/icons");
    return folders;
}

// Done once, before the first look-up: Qt's search paths come from the platform theme, and a
// platform without one (offscreen, for one) gives none of the freedesktop folders, so the missing
// ones are added after Qt's own. Then the fallback theme, when Qt knows none but hicolor, and the
// theme itself when the desktop names none.
void prepareIconTheme() {
    static const bool prepared = [] {
        QStringList paths = QIcon::themeSearchPaths();
        bool added = false;
        for (const QString& folder : xdgIconFolders()) {
            if (!paths.contains(folder)) {
                paths << folder;
                added = true;
            }
        }
        if (added)
            QIcon::setThemeSearchPaths(paths);
        const auto installed = [&paths](const QString& theme) {
            for (const QString& folder : paths)
                if (QFileInfo(folder + QLatin1Char('/') + theme + QLatin1String("/index.theme"))
                        .isFile())
                    return true;
            return false;
        };
        const QString fallback = QIcon::fallbackThemeName();
        if ((fallback.isEmpty() || fallback == kHicolor) && installed(kFallbackTheme))
            QIcon::setFallbackThemeName(kFallbackTheme);
        // Qt looks nothing up in the themes while its theme name is empty.
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(installed(kFallbackTheme) ? kFallbackTheme : kHicolor);
        return true;
    }();
    (void)prepared;
}

} // namespace

QIcon themeIcon(const QStringList& names) {
    prepareIconTheme();
    for (const QString& name : names) {
        if (name.isEmpty() || name.contains(QLatin1Char('/')))
            continue;
        QIcon icon = QIcon::fromTheme(name);
        if (!icon.isNull())
            return icon;
    }
    return {};
}

} // namespace perch
