#include "JobMenuItems.h"

#include "StatusMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace perch::menu {
namespace {

// The item now at position; nullptr past the end.
QAction* actionAt(const QMenu& menu, int position) {
    const QList<QAction*> actions = menu.actions();
    return position >= 0 && position < actions.size() ? actions.at(position) : nullptr;
}

} // namespace

void setItemTitle(QAction& item, const QString& title) {
    StatusMenu::setItemTitle(&item, title, QApplication::font("QMenu"));
}

void setItemTag(QAction& item, std::int64_t tag) { item.setData(static_cast<qint64>(tag)); }

std::int64_t itemTag(const QAction& item) { return item.data().toLongLong(); }

JobItemInserter::JobItemInserter(QMenu& menu, int base)
    : mMenu(menu), mBefore(actionAt(menu, base)) {}

QAction* JobItemInserter::operator()(QAction* item) {
    if (item)
        mMenu.insertAction(mBefore, item);
    return item;
}

void insertJobSeparator(QMenu& menu, int base) {
    if (menu.actions().size() > base + 1)
        menu.insertSeparator(actionAt(menu, base + 1));
}

} // namespace perch::menu
