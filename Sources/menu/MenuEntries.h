#pragma once

#include "menu/MenuModel.h"
#include "platform/tray/MenuEntry.h"

#include <QFont>
#include <QString>

#include <functional>

// The status menu as trays show it: one entry per item, keyed by what the item stands for.
namespace perch::menu {

// What an item with role stands for: "CloseApp", "VersionInfo", "LaunchApp", "first-scan" or
// "job N". An item rebuilt for the same thing gets the same key; a job numbered so that its tag
// is a fixed item's (-899) still gets a job's key.
QString itemKey(const ItemRole& role);

// The entries of items: titles as written, shortened in font when too long (the whole title then
// the tool tip), enabling, and the square and wide pictures. Each entry is keyed by itemKey (a
// separator by the item before it; a key met again numbered, "job 4#2"), so that every key is
// unique. Choosing an entry calls choose with its item's role.
tray::MenuEntries menuEntries(const MenuItems& items, const QFont& font,
                              const std::function<void(const ItemRole&)>& choose);

} // namespace perch::menu
