#pragma once

#include <QIcon>
#include <QMenu>

class QAction;
class QFont;

namespace perch {

// The status item's menu. It is never drawn itself: trays show the entries made from its items
// (StatusItem::setMenuEntries). Its items keep their titles as written, and two pictures: a wide
// one for the menu Qt draws and a square one for trays.
class StatusMenu : public QMenu {
    Q_OBJECT

public:
    using QMenu::QMenu;

    // Gives item its title in font. A title too long for the screen shows shortened with an
    // ellipsis, the whole title then being the item's tool tip.
    static void setItemTitle(QAction* item, const QString& title, const QFont& font);
    // The title last given by setItemTitle, whole; the item's text where none was given.
    static QString itemTitle(const QAction* item);
    // The title as shown: shortened when too long.
    static QString shownTitle(const QAction* item);

    // Gives item its pictures: wide (also its icon) and square.
    static void setPictures(QAction* item, const QIcon& wide, const QIcon& square);
    // The square picture; the item's icon where none was given.
    static QIcon squarePicture(const QAction* item);
};

} // namespace perch
