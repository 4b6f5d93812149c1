// A job item's wide picture: whole at every size it is asked for, at the screen's pixel ratio,
// and drawn whole by the menu.
#include "platform/ui/MenuPicture.h"
#include "platform/tray/TrayMenuWidget.h"

#include <QAction>
#include <QApplication>
#include <QPixmap>
#include <QStyleOptionMenuItem>

#include <gtest/gtest.h>

namespace {

using perch::MenuPicture;

QIcon solid(QColor color) {
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// A 37x16 picture: red on the left square, blue on the right one.
MenuPicture redAndBlue() {
    return MenuPicture(QSize(37, 16), {{solid(Qt::red), QPoint(0, 0), QSize(16, 16)},
                                       {solid(Qt::blue), QPoint(21, 0), QSize(16, 16)}});
}

TEST(MenuPictureTest, WholeAtEverySizeAsked) {
    const QIcon icon = redAndBlue().icon();
    struct Case {
        QSize asked;
        qreal ratio;
        QSize pixels;
    };
    const Case cases[] = {
        {{16, 16}, 1.0, {37, 16}}, // Qt's export to a tray host, and the menu's small icon size
        {{16, 16}, 2.0, {74, 32}}, // the same on a screen of ratio 2
        {{37, 37}, 1.0, {37, 16}}, // a square as wide as the picture
        {{8, 8}, 1.0, {37, 16}},   // never smaller than its own size
    };
    for (const Case& c : cases) {
        const QImage image = icon.pixmap(c.asked, c.ratio).toImage();
        EXPECT_EQ(image.size(), c.pixels) << c.asked.width() << "@" << c.ratio;
        const int scale = image.height() / 16;
        EXPECT_EQ(image.pixelColor(2 * scale, 8 * scale), QColor(Qt::red));
        EXPECT_EQ(image.pixelColor(18 * scale, 8 * scale).alpha(), 0);
        EXPECT_EQ(image.pixelColor(30 * scale, 8 * scale), QColor(Qt::blue));
    }
    EXPECT_EQ(icon.actualSize(QSize(16, 16)), QSize(37, 16));
}

// The menu Qt draws, with the test's view of its items' style options.
class DrawnMenu : public perch::tray::TrayMenuWidget {
public:
    int iconColumn(QAction* item) const {
        QStyleOptionMenuItem option;
        initStyleOption(&option, item);
        return option.maxIconWidth;
    }
};

TEST(MenuPictureTest, TheMenuDrawsItWhole) {
    DrawnMenu menu;
    perch::tray::MenuEntry entry;
    entry.label = QStringLiteral("Scan");
    entry.picture = redAndBlue().icon();
    menu.setEntries({entry});
    QAction* item = menu.actions().constFirst();
    menu.adjustSize();
    const QImage drawn = menu.grab().toImage();
    // Count the columns of the row's middle line that show the red and the blue square.
    const int y = menu.actionGeometry(item).center().y() * drawn.height() / menu.height();
    int red = 0;
    int blue = 0;
    for (int x = 0; x < drawn.width(); ++x) {
        const QColor color = drawn.pixelColor(x, y);
        red += color == QColor(Qt::red);
        blue += color == QColor(Qt::blue);
    }
    const int ratio = drawn.width() / menu.width();
    EXPECT_EQ(red, 16 * ratio);
    EXPECT_EQ(blue, 16 * ratio);
}

// Every title starts past the widest picture, from the first time the menu shows: items with a
// picture, without one, disabled or not.
TEST(MenuPictureTest, NoTitleIsDrawnUnderAPicture) {
    DrawnMenu menu;
    perch::tray::MenuEntry fixed;
    fixed.label = QStringLiteral("Quit");
    perch::tray::MenuEntry job;
    job.label = QStringLiteral("Scan to PDF");
    job.picture = redAndBlue().icon();
    perch::tray::MenuEntry off = job;
    off.enabled = false;
    menu.setEntries({fixed, job, off});
    for (QAction* item : menu.actions())
        EXPECT_GE(menu.iconColumn(item), 37) << item->text().toStdString();
    // Published again with fewer pictures, the column follows what the menu holds.
    menu.setEntries({fixed});
    EXPECT_LT(menu.iconColumn(menu.actions().constFirst()), 37);
}

} // namespace
