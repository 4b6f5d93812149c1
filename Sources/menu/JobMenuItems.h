#pragma once

#include "menu/MenuModel.h"

#include <QString>

#include <cstdint>
#include <optional>

class QAction;
class QMenu;

namespace perch::menu {

// Gives item its title, as written, in the font the desktop sets for menus.
void setItemTitle(QAction& item, const QString& title);

// A menu item's role, which tells the menu actions apart: kept as the item's data. None for an
// item without one (a separator).
void setItemRole(QAction& item, const ItemRole& role);
std::optional<ItemRole> itemRole(const QAction& item);
// The tag of the item's role; 0 for an item without one.
std::int64_t itemTag(const QAction& item);

// Inserts items one after another from position base on (appending when the menu is shorter):
// each goes before the item that stood at base when the inserter was made.
class JobItemInserter {
public:
    JobItemInserter(QMenu& menu, int base);
    // Inserts item, unless it is nullptr; answers it.
    QAction* operator()(QAction* item);

private:
    QMenu& mMenu;
    QAction* mBefore;
};

// Inserts a separator right after the first job item, at base + 1, when the menu holds more
// than base + 1 items.
void insertJobSeparator(QMenu& menu, int base);

} // namespace perch::menu
