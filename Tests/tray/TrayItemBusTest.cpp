// A tray item on a connection where its objects' paths are taken says which, at warning level.
#include "LogCapture.h"
#include "TestSupport.h"
#include "platform/tray/TrayItem.h"

#include <QDBusConnection>
#include <QObject>

#include <gtest/gtest.h>

#include <optional>

namespace {

using perch::tray::TrayItem;

TEST(TrayItemBus, AnObjectPathTakenIsLogged) {
    // One case per object of the item: the path that is taken beforehand, the log category to
    // listen to, and the whole line expected there.
    struct Case {
        const char* path;
        const char* category;
        const char* line;
    };
    const Case cases[] = {
        {"/StatusNotifierItem", "perch.tray.item",
         "perch.tray.item: cannot serve the tray item at /StatusNotifierItem"},
        {"/MenuBar", "perch.tray.menu", "perch.tray.menu: cannot serve the menu at /MenuBar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The path doubles as the connection's name, so each case gets a connection of its own on
        // which just that one path is taken.
        QDBusConnection connection =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QLatin1String(c.path));
        QObject other;
        // A plain QObject holds the path first, so the item's own registration of it fails.
        ASSERT_TRUE(connection.registerObject(QLatin1String(c.path), &other));
        std::optional<TrayItem> item;
        {
            // The capture ends with this block, so that nothing logged while the item is taken
            // down is compared.
            const perch::test::LogCapture log(c.category);
            item.emplace(QStringLiteral("test"), connection);
            // Joined before comparing, so a second line in the category fails the test as a
            // missing one does.
            EXPECT_EQ(log.lines().join(u'\n').toStdString(), c.line);
        }
        // The item goes while its connection is still open; after it the path is freed and the
        // named connection dropped.
        item.reset();
        connection.unregisterObject(QLatin1String(c.path));
        QDBusConnection::disconnectFromBus(QLatin1String(c.path));
    }
}

} // namespace
