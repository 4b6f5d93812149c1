#pragma once

#include "menu/MenuModel.h"
#include "platform/tray/MenuEntry.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QAction;
class QMenu;

// The status menu as trays show it: one entry per item, keyed by what the item stands for.
namespace perch::menu {

// What an item with role stands for: "CloseApp", "VersionInfo", "LaunchApp", "first-scan" or
// "job N". An item rebuilt for the same thing gets the same key; a job numbered so that its tag
// is a fixed item's (-899) still gets a job's key.
QString itemKey(const ItemRole& role);

// Each item of menu with its key, in menu order. A separator is keyed by the item before it; a
// key met again is numbered ("job 4#2"), so that every key is unique in the menu.
std::vector<std::pair<QString, QAction*>> keyedItems(const QMenu& menu);

// The entries of menu's items: titles as written (shortened when too long), enabling, and the
// square and wide pictures. Choosing an entry calls choose with its key.
tray::MenuEntries menuEntries(const QMenu& menu, const std::function<void(const QString&)>& choose);

} // namespace perch::menu
