// A tray item on a private session bus of its own connection, and a watcher of our tray host on
// another that forgets it, as panels' watchers do under load: the item registers again, a watcher
// that keeps forgetting gets it more slowly each time, and the tray's log says so.
#include "platform/tray/WatcherRegistration.h"
#include "StatusNotifierWatcher.h"
#include "TestSupport.h"
#include "platform/tray/TrayItem.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using perch::test::waitFor;
using perch::tray::StatusNotifierWatcher;
using perch::tray::TrayItem;
using perch::tray::WatcherRegistration;
using perch::tray::WatcherTimings;

// Short waits, so that a test waits little; long enough apart to tell them from each other.
WatcherTimings shortTimings(std::chrono::milliseconds steady = 60s) {
    WatcherTimings timings;
    timings.firstRetry = 5ms;
    timings.firstReregister = 10ms;
    timings.longestReregister = 40ms;
    timings.steady = steady;
    return timings;
}

// The messages logged under perch.tray while it lives, at every level.
class TrayLogCapture {
public:
    TrayLogCapture() {
        sLines = &mLines;
        QLoggingCategory::setFilterRules(QStringLiteral("perch.tray=true"));
        mPrevious = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext& context, const QString& message) {
                if (sLines && QLatin1String(context.category) == QLatin1String("perch.tray"))
                    sLines->append(message);
            });
    }
    ~TrayLogCapture() {
        qInstallMessageHandler(mPrevious);
        QLoggingCategory::setFilterRules(QString());
        sLines = nullptr;
    }
    const QStringList& lines() const { return mLines; }

private:
    static inline QStringList* sLines = nullptr;
    QStringList mLines;
    QtMessageHandler mPrevious = nullptr;
};

class WatcherRegistrationTest : public ::testing::Test {
protected:
    void TearDown() override {
        item.reset();
        watcher.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("tray item"));
        QDBusConnection::disconnectFromBus(QStringLiteral("other item"));
    }

    // The item on a connection of its own, as another program's; waits until the watcher holds
    // it.
    void startItem(WatcherTimings timings) {
        item.emplace(
            QStringLiteral("test"),
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tray item")),
            timings);
        ASSERT_TRUE(held());
    }

    QString ourItem() const { return item->serviceName() + QStringLiteral("/StatusNotifierItem"); }
    bool held() {
        return waitFor([&] { return watcher->registeredItems().contains(ourItem()); }, 10000);
    }

    std::optional<StatusNotifierWatcher> watcher{std::in_place, QDBusConnection::sessionBus()};
    std::optional<TrayItem> item;
};

TEST_F(WatcherRegistrationTest, AnItemTheWatcherUnregisteredRegistersAgainAndSaysSo) {
    const TrayLogCapture log;
    startItem(shortTimings());
    watcher->forget(ourItem());
    ASSERT_FALSE(watcher->registeredItems().contains(ourItem()));
    ASSERT_TRUE(held());
    EXPECT_EQ(watcher->registrations(), 2);
    EXPECT_EQ(log.lines().filter(QStringLiteral("forgot the item")).size(), 1)
        << log.lines().join(u'\n').toStdString();
}

TEST_F(WatcherRegistrationTest, AnItemLeftOutOfTheListAtAChangeRegistersAgain) {
    startItem(shortTimings());
    // Lost quietly: nothing is said until the watcher's items change.
    watcher->forget(ourItem(), false);
    QDBusConnection other =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other item"));
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(StatusNotifierWatcher::kServiceName),
                                       QString::fromLatin1(StatusNotifierWatcher::kObjectPath),
                                       QString::fromLatin1(StatusNotifierWatcher::kServiceName),
                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << QStringLiteral("/StatusNotifierItem");
    other.asyncCall(call);
    ASSERT_TRUE(held());
    EXPECT_EQ(watcher->registrations(), 3); // the other item's, and ours twice
}

// The registration alone, so that the waits it announces can be read.
TEST_F(WatcherRegistrationTest, AnItemStillListedIsLeftAlone) {
    const QString service = QStringLiteral("org.example.Listed");
    WatcherRegistration registration(QDBusConnection::sessionBus(), service, shortTimings());
    std::vector<std::chrono::milliseconds> waits;
    QObject::connect(&registration, &WatcherRegistration::forgotten,
                     [&](std::chrono::milliseconds wait) { waits.push_back(wait); });
    registration.start();
    const QString ours = service + QStringLiteral("/StatusNotifierItem");
    bool accepted = false;
    QObject::connect(&registration, &WatcherRegistration::registered, [&] { accepted = true; });
    ASSERT_TRUE(waitFor([&] { return accepted; }));
    // Another item comes and goes: ours is still listed, and nothing is done about it.
    watcher->RegisterStatusNotifierItem(QStringLiteral("org.example.Other"));
    watcher->forget(QStringLiteral("org.example.Other/StatusNotifierItem"));
    // Then ours is forgotten: the first forgetting the item has seen.
    watcher->forget(ours);
    ASSERT_TRUE(waitFor([&] { return watcher->registeredItems().contains(ours); }));
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{10ms}));
    EXPECT_EQ(watcher->registrations(), 3); // the other item's, and ours twice
}

TEST_F(WatcherRegistrationTest, AWatcherThatKeepsForgettingIsAskedMoreSlowly) {
    struct Case {
        std::chrono::milliseconds steady;
        std::vector<std::chrono::milliseconds> waits;
    };
    const Case cases[] = {
        {60s, {10ms, 20ms, 40ms, 40ms, 40ms}}, // doubled up to the longest wait
        {0ms, {10ms, 10ms, 10ms, 10ms, 10ms}}, // each registration held long enough: no back-off
    };
    const QString service = QStringLiteral("org.example.Forgotten");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steady.count());
        watcher.emplace(QDBusConnection::sessionBus());
        watcher->forgetNextRegistrations(5);
        WatcherRegistration registration(QDBusConnection::sessionBus(), service,
                                         shortTimings(c.steady));
        std::vector<std::chrono::milliseconds> waits;
        QObject::connect(&registration, &WatcherRegistration::forgotten,
                         [&](std::chrono::milliseconds wait) { waits.push_back(wait); });
        registration.start();
        ASSERT_TRUE(waitFor([&] { return watcher->registrations() == 6; }, 10000));
        ASSERT_TRUE(waitFor([&] {
            return watcher->registeredItems().contains(service +
                                                       QStringLiteral("/StatusNotifierItem"));
        }));
        EXPECT_EQ(waits, c.waits);
    }
}

} // namespace
