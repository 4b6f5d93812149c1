#pragma once

#include <QIcon>
#include <QString>

#include <functional>
#include <vector>

namespace perch::tray {

// One entry of a tray item's menu, as the program that owns the item computed it.
struct MenuEntry {
    // What the entry stands for. An entry published again with the same key keeps its id on the
    // bus, so that a tray host can keep its state; keys are unique within one menu.
    QString key;
    bool separator = false;
    // The title as written: no character in it marks an access key.
    QString label;
    // Shown over the entry in the menu that Qt draws; empty for none.
    QString toolTip;
    bool enabled = true;
    // A square picture for trays, drawn at the size they ask for (dimmed when disabled).
    QIcon icon;
    // The picture the menu that Qt draws shows, whole at its own size; the square icon when null.
    QIcon picture;
    // What choosing the entry does. It runs from the event loop, after the tray's request has
    // been answered.
    std::function<void()> choose;
};

using MenuEntries = std::vector<MenuEntry>;

} // namespace perch::tray
