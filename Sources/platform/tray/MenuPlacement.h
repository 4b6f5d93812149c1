#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

namespace perch::tray {

// How far from the pointer, in pixels along each axis, a place a tray host names may lie and
// still be taken as the item's: a panel's thickness and an icon's size, with room.
inline constexpr int kNearItem = 96;

// Where a menu a tray host asked for at asked opens, in global coordinates: asked when it lies on
// one of screens, within kNearItem of pointer (where the user just clicked the item); else
// pointer. Some hosts name a place that is not the item's: MATE sends (0, 25), others (0, 0).
QPoint menuPlace(QPoint asked, QPoint pointer, const QList<QRect>& screens);

} // namespace perch::tray
