/*
 * Chooses between the place a host names and the pointer, using a lookup among the screens and a
 * distance taken per axis.
 */
#include "platform/tray/MenuPlacement.h"

#include <algorithm>
#include <cstdlib>

namespace perch::tray {

QPoint menuPlace(QPoint asked, QPoint pointer, const QList<QRect>& screens) {
    const bool onScreen = std::any_of(screens.begin(), screens.end(),
                                      [&](const QRect& screen) { return screen.contains(asked); });
    const QPoint away = asked - pointer;
    // With the pointer at (1000, 10), asked at (0, 25) is 1000 away in x, more than 96, so the
    // pointer is used.
    const bool near = std::abs(away.x()) <= kNearItem && std::abs(away.y()) <= kNearItem;
    return onScreen && near ? asked : pointer;
}

} // namespace perch::tray
