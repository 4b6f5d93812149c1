#pragma once

#include "platform/tray/MenuEntry.h"

#include <QMenu>

class QStyleOptionMenuItem;

namespace perch::tray {

// The menu Qt draws for a tray item where the tray cannot draw it (an XEmbed tray, a click on
// the icon), built from the same entries that the item serves over D-Bus. Titles show as
// written; pictures wider than high show whole at their own size, in an icon column as wide as
// the widest of them; square ones as the style draws any menu's icons.
class TrayMenuWidget : public QMenu {
    Q_OBJECT

public:
    explicit TrayMenuWidget(QWidget* parent = nullptr);

    // Replaces the menu's items with entries. Choosing an item runs its entry's choice from the
    // event loop, once the menu has handled the click.
    void setEntries(const MenuEntries& entries);

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;

private:
    // The width of the icon column: the widest of the entries' wide pictures, with room.
    int mPictureColumn = 0;
};

} // namespace perch::tray
