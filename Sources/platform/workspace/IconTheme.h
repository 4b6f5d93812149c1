#pragma once

#include <QIcon>
#include <QStringList>

namespace perch {

// The first of names found in the icon theme, through Qt's icon theme: the theme the desktop sets
// (Qt's platform theme reads it), its parents, then the fallback theme. Qt's icon search paths are
// completed with the freedesktop folders (~/.icons, icons/ in XDG_DATA_HOME and XDG_DATA_DIRS)
// that the platform did not give. Where Adwaita is installed it becomes the fallback theme when Qt
// knows none but hicolor, and the theme when the desktop names none (else hicolor does), so that
// such a desktop still finds folder and file-type icons. Names that are empty or hold a '/' are
// skipped: an icon name is never a path. Null when none is found.
QIcon themeIcon(const QStringList& names);

} // namespace perch
