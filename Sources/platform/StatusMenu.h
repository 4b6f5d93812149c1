#pragma once

#include <QMenu>

class QAction;
class QFont;

namespace perch {

// The status item's menu. Its items show their titles exactly as written, and their wide pictures
// whole, on both roads a menu takes on a Linux desktop: drawn here by Qt, and exported over
// com.canonical.dbusmenu for the desktop's tray host to draw.
class StatusMenu : public QMenu {
    Q_OBJECT

public:
    explicit StatusMenu(QWidget* parent = nullptr);

    // Gives item its title in font. A title too long for the screen shows shortened with an
    // ellipsis, the whole title then being the item's tool tip. Neither '&' nor '_' marks a
    // mnemonic on either road.
    static void setItemTitle(QAction* item, const QString& title, const QFont& font);
    // The title last given by setItemTitle, whole; the item's text where none was given.
    static QString itemTitle(const QAction* item);

    // Marks item's icon as a picture wider than high (a MenuPicture's icon), which the menu then
    // draws whole at its own size in a wider icon column.
    static void setWidePicture(QAction* item, const QIcon& picture);

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
    void actionEvent(QActionEvent* event) override;

private:
    // The width of the icon column: the widest picture of an item the menu has held, with room.
    int mPictureColumn = 0;
};

} // namespace perch
