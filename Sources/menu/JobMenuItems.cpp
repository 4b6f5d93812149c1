#include "JobMenuItems.h"

#include "LocalizedText.h"

#include <QAction>
#include <QMenu>

namespace perch::menu {
namespace {

// Menus take a single ampersand as the mark of a shortcut letter; a doubled one shows as itself.
QString menuText(QString title) { return title.replace(QLatin1Char('&'), QStringLiteral("&&")); }

QString itemTitle(const JobRecord& job) {
    if (job.isFirstScan())
        return localizedText(QString::fromLatin1(kFirstScanTitleKey));
    return job.title.value_or(QString());
}

// The item now at position, before which new items go; nullptr to append.
QAction* actionAt(const QMenu& menu, int position) {
    const QList<QAction*> actions = menu.actions();
    return position >= 0 && position < actions.size() ? actions.at(position) : nullptr;
}

} // namespace

void insertJobItems(QMenu& menu, int base, const std::vector<JobRecord>& jobs) {
    // Items go in one after another at base + i: all before the item that stands at base now.
    QAction* before = actionAt(menu, base);
    for (const JobRecord& job : jobs) {
        auto* item = new QAction(menuText(itemTitle(job)), &menu);
        item->setData(job.tag());
        menu.insertAction(before, item);
    }
}

void insertJobSeparator(QMenu& menu, int base) {
    if (menu.actions().size() > base + 1)
        menu.insertSeparator(actionAt(menu, base + 1));
}

} // namespace perch::menu
