/*
 * Reads and changes a QMenu by position, and keeps each item's role in the action's own data, so
 * role and tag can be read back from the action alone. New actions go before the one found at a
 * position; where none stands there, Qt gets a null pointer and appends.
 */
#include "menu/JobMenuItems.h"

#include "platform/ui/StatusMenu.h"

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

void setItemRole(QAction& item, const ItemRole& role) { item.setData(QVariant::fromValue(role)); }

std::optional<ItemRole> itemRole(const QAction& item) {
    if (!item.data().canConvert<ItemRole>())
        return std::nullopt;
    return item.data().value<ItemRole>();
}

std::int64_t itemTag(const QAction& item) {
    const std::optional<ItemRole> role = itemRole(item);
    return role ? role->tag() : 0;
}

// The anchor is looked up once, so inserted items keep their order: three items with base 5 land
// at 5, 6 and 7.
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
