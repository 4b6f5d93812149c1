#include "menu/MenuEntries.h"

#include "menu/JobMenuItems.h"
#include "menu/MenuModel.h"
#include "platform/ui/StatusMenu.h"

#include <QAction>
#include <QHash>
#include <QMenu>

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

std::vector<std::pair<QString, QAction*>> keyedItems(const QMenu& menu) {
    const QList<QAction*> items = menu.actions();
    std::vector<std::pair<QString, QAction*>> keyed;
    keyed.reserve(static_cast<std::size_t>(items.size()));
    QHash<QString, int> seen;
    QString previous = QStringLiteral("top");
    for (QAction* item : items) {
        const std::optional<ItemRole> role = itemRole(*item);
        QString key = role ? itemKey(*role) : QStringLiteral("separator after ") + previous;
        if (const int times = seen[key]++; times > 0)
            key += QStringLiteral("#%1").arg(times + 1);
        previous = key;
        keyed.emplace_back(std::move(key), item);
    }
    return keyed;
}

tray::MenuEntries menuEntries(const QMenu& menu,
                              const std::function<void(const QString&)>& choose) {
    tray::MenuEntries entries;
    auto keyed = keyedItems(menu);
    entries.reserve(keyed.size());
    for (auto& [key, item] : keyed) {
        tray::MenuEntry entry;
        entry.separator = item->isSeparator();
        entry.enabled = item->isEnabled();
        if (!entry.separator) {
            entry.label = StatusMenu::shownTitle(item);
            entry.toolTip = item->toolTip();
            entry.icon = StatusMenu::squarePicture(item);
            entry.picture = item->icon();
            entry.choose = [choose, key = key] { choose(key); };
        }
        entry.key = std::move(key);
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace perch::menu
