/*
 * Turns the menu's items into tray entries in one pass, in menu order. Each entry gets a key
 * unique within the list, built from its role or, for a separator, from the key before it. Titles,
 * pictures and a choose callback are filled in only for items with a role.
 */
#include "menu/MenuEntries.h"

#include "platform/ui/MenuTitle.h"

#include <QHash>

namespace perch::menu {

QString itemKey(const ItemRole& role) {
    switch (role.kind) {
    case ItemRole::CloseApp:
        return QStringLiteral("CloseApp");
    case ItemRole::VersionInfo:
        return QStringLiteral("VersionInfo");
    case ItemRole::LaunchApp:
        return QStringLiteral("LaunchApp");
    case ItemRole::Job:
        break;
    }
    return role.isFirstScan() ? QStringLiteral("first-scan")
                              : QStringLiteral("job %1").arg(role.jobNumber);
}

tray::MenuEntries menuEntries(const MenuItems& items, const QFont& font,
                              const std::function<void(const ItemRole&)>& choose) {
    tray::MenuEntries entries;
    entries.reserve(items.size());
    QHash<QString, int> seen;
    QString previous = QStringLiteral("top");
    for (const MenuItem& item : items) {
        QString key =
            item.role ? itemKey(*item.role) : QStringLiteral("separator after ") + previous;
        // Counts the unnumbered key: the second "job 4" finds 1 and becomes "job 4#2". The
        // numbered key then goes into previous, so a separator behind it differs from one behind
        // the first.
        if (const int times = seen[key]++; times > 0)
            key += QStringLiteral("#%1").arg(times + 1);
        previous = key;

        tray::MenuEntry entry;
        entry.key = std::move(key);
        entry.separator = item.isSeparator();
        entry.enabled = item.enabled;
        if (item.role) {
            const ShownTitle shown = shownTitle(item.title, font);
            entry.label = shown.text;
            entry.toolTip = shown.toolTip;
            entry.icon = item.square.isNull() ? item.picture : item.square;
            entry.picture = item.picture;
            // Callback and role are captured by value, so the entry stays usable after items is
            // gone.
            entry.choose = [choose, role = *item.role] { choose(role); };
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace perch::menu
