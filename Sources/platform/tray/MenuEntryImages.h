#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QString>

// How a menu entry's label and picture are put on the wire for tray hosts.
namespace perch::tray {

// The label in dbusmenu's syntax, where '_' marks an access key and "__" is an underscore: every
// '_' doubled, so that the title shows as written and no letter becomes an access key. '&' has
// no meaning there and stays as it is.
QString dbusMenuLabel(const QString& title);

// The side, in logical pixels, of the square pictures a tray host's menu shows.
inline constexpr int menuIconLogicalSide() { return 16; }

// The side, in pixels, of the square pictures a tray host's menu gets: 16 for each whole device
// pixel per logical pixel of the program's screens (32 on a screen of ratio 2).
int menuIconSide();

// icon drawn into a square of side pixels, its aspect kept and centred; drawn dimmed when not
// enabled (hosts draw what they get, not all of them dim it). A null image for a null icon.
QImage squareImage(const QIcon& icon, int side, bool enabled);

// image as PNG bytes.
QByteArray pngData(const QImage& image);

} // namespace perch::tray
