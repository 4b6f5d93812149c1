// A click that a tray host leaves to the item (Activate, SecondaryActivate, ContextMenu): the
// menu Qt draws opens, the same the host shows from the menu server (labels, separators,
// enabling, the square pictures as sent), next to the item even when the host names another
// place.
#include "DBusMenuClient.h"
#include "StatusNotifierWatcher.h"
#include "TestSupport.h"
#include "platform/tray/MenuPlacement.h"
#include "platform/tray/TrayItem.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

#include <optional>

namespace {

using perch::test::waitFor;
using perch::tray::DBusMenuClient;
using perch::tray::LayoutEntry;
using perch::tray::MenuEntries;
using perch::tray::MenuEntry;
using perch::tray::StatusNotifierWatcher;
using perch::tray::TrayItem;

TEST(MenuPlacementTest, APlaceAwayFromThePointerOrOffEveryScreenGivesWayToThePointer) {
    const QList<QRect> screens{{0, 0, 1024, 600}, {1024, 0, 1280, 1024}};
    struct Case {
        const char* name;
        QPoint asked;
        QPoint pointer;
        QPoint place;
    };
    const Case cases[] = {
        {"MATE's place, the icon far to the right", {0, 25}, {900, 12}, {900, 12}},
        {"zeros, the icon at the bottom", {0, 0}, {500, 590}, {500, 590}},
        {"the icon's own place", {890, 0}, {900, 12}, {890, 0}},
        {"the click itself", {900, 12}, {900, 12}, {900, 12}},
        {"near, but off every screen", {-20, 10}, {10, 10}, {10, 10}},
        {"on the next screen, near", {1030, 5}, {1020, 5}, {1030, 5}},
        {"on screen, far below the pointer", {900, 500}, {900, 12}, {900, 12}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(perch::tray::menuPlace(c.asked, c.pointer, screens), c.place) << c.name;
}

// A square picture with an emblem in its bottom-right corner, as job items have.
QIcon squareWithEmblem() {
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    QPainter painter(&picture);
    painter.fillRect(7, 7, 9, 9, Qt::blue);
    return QIcon(picture);
}

// A wide picture, as the menu of an XEmbed tray shows it.
QIcon widePicture() {
    QPixmap picture(37, 16);
    picture.fill(Qt::green);
    return QIcon(picture);
}

MenuEntries testEntries(int* chosen) {
    MenuEntries entries(5);
    entries[0].key = QStringLiteral("quit");
    entries[0].label = QStringLiteral("Quit");
    entries[1].key = QStringLiteral("separator");
    entries[1].separator = true;
    entries[2].key = QStringLiteral("version");
    entries[2].label = QStringLiteral("Version Information");
    entries[3].key = QStringLiteral("job 1");
    entries[3].label = QStringLiteral("Scan_to_File");
    entries[3].icon = squareWithEmblem();
    entries[3].picture = widePicture();
    entries[3].choose = [chosen] { ++*chosen; };
    entries[4] = entries[3];
    entries[4].key = QStringLiteral("job 2");
    entries[4].label = QStringLiteral("Unusable job");
    entries[4].enabled = false;
    return entries;
}

QImage pixels(const QIcon& icon) {
    return icon.pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

class TrayPopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(watcher.isActive());
        item.emplace(QStringLiteral("test"),
                     QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                   QStringLiteral("tray item")));
        item->setMenuEntries(testEntries(&chosen));
        ASSERT_TRUE(waitFor([&] { return !watcher.registeredItems().isEmpty(); }));
        client.emplace(watcher.registeredItems().constFirst());
        ASSERT_TRUE(client->isValid()) << client->errorMessage().toStdString();
    }

    void TearDown() override {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        client.reset();
        item.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("tray item"));
    }

    // Sends method (x, y) to the item as a host does; the menu that opened, or nullptr.
    QMenu* click(const char* method, QPoint asked) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            item->serviceName(), QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.kde.StatusNotifierItem"), QString::fromLatin1(method));
        call << asked.x() << asked.y();
        if (QDBusConnection::sessionBus().call(call, QDBus::BlockWithGui).type() !=
            QDBusMessage::ReplyMessage)
            return nullptr;
        waitFor([] { return QApplication::activePopupWidget() != nullptr; });
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    StatusNotifierWatcher watcher{QDBusConnection::sessionBus()};
    int chosen = 0;
    std::optional<TrayItem> item;
    std::optional<DBusMenuClient> client;
};

TEST_F(TrayPopupTest, TheMenuOpenedIsTheOneTheHostShows) {
    for (const char* method : {"Activate", "SecondaryActivate", "ContextMenu"}) {
        SCOPED_TRACE(method);
        QCursor::setPos(300, 300);
        QMenu* menu = click(method, {305, 310});
        ASSERT_NE(menu, nullptr);
        const QList<LayoutEntry> served = client->layout();
        const QList<QAction*> drawn = menu->actions();
        ASSERT_EQ(drawn.size(), served.size());
        for (qsizetype i = 0; i < served.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(drawn[i]->isSeparator(), served[i].separator);
            EXPECT_EQ(drawn[i]->isEnabled(), served[i].enabled);
            if (served[i].separator)
                continue;
            EXPECT_EQ(drawn[i]->text(), served[i].shownLabel());
            // The square picture as sent, emblem and dimming included; not the wide one.
            if (served[i].icon.isNull())
                EXPECT_TRUE(drawn[i]->icon().isNull());
            else
                EXPECT_EQ(pixels(drawn[i]->icon()),
                          served[i].icon.convertToFormat(QImage::Format_ARGB32));
        }
        EXPECT_EQ(menu->pos(), QPoint(305, 310)); // the place the host named: the item's
        // Chosen from it, the entry's choice runs.
        const int before = chosen;
        drawn[3]->trigger();
        EXPECT_TRUE(waitFor([&] { return chosen == before + 1; }));
        menu->close();
    }
}

TEST_F(TrayPopupTest, APlaceThatIsNotTheItemsOpensTheMenuAtThePointerOnScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The icon in the top-right corner, and at the bottom, as on panels at either edge.
    const QPoint pointers[] = {{screen.right() - 40, screen.top() + 12},
                               {screen.center().x(), screen.bottom() - 10}};
    for (const QPoint pointer : pointers) {
        for (const QPoint asked : {QPoint(0, 25), QPoint(0, 0)}) {
            SCOPED_TRACE(QStringLiteral("(%1, %2) with the pointer at (%3, %4)")
                             .arg(asked.x())
                             .arg(asked.y())
                             .arg(pointer.x())
                             .arg(pointer.y())
                             .toStdString());
            QCursor::setPos(pointer);
            QMenu* menu = click("Activate", asked);
            ASSERT_NE(menu, nullptr);
            const QRect placed = menu->geometry();
            EXPECT_TRUE(screen.contains(placed));
            // Next to the icon: a corner of the menu at the pointer, or the menu over it.
            EXPECT_TRUE(placed.adjusted(-1, -1, 1, 1).contains(pointer))
                << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                << placed.height();
            menu->close();
        }
    }
}

} // namespace
