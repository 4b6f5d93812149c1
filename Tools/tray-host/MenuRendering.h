#pragma once

#include "DBusMenuClient.h"

#include <QImage>
#include <QList>
#include <QString>

namespace perch::tray {

// The menu drawn as a desktop's tray host draws it from what it read: labels as shown, pictures
// in the menu's square icon column, disabled entries greyed.
QImage renderMenu(const QList<LayoutEntry>& entries);

// One line per entry: "ID  LABEL  [enabled|disabled]  picture WxH" or "ID  ----" for a separator.
QString describeMenu(const QList<LayoutEntry>& entries);

} // namespace perch::tray
