// What choosing a menu item does, with the reference main application running or not.
#include "MenuTestSupport.h"

#include "menu/JobMenuItems.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <QSet>

#include <limits>

namespace {

using namespace perch::test;

TEST_F(MenuTest, JobChosenWhileTheMainApplicationIsNotRunningLaunchesItForTheJob) {
    writePreferences(recordWithJobs({jobEntry(4, "Scan to PDF"), jobEntry(0, "Job zero")}));
    openMenu();
    itemWithTag(1004)->trigger();
    EXPECT_EQ(controller->link().scanModeNum(), 4);
    ASSERT_TRUE(log.waitForLine(QStringLiteral("launch type=1 data=4")));
    ASSERT_TRUE(waitFor([&] { return controller->state().mOpenAppStatus; }));
    log.endAll();
    ASSERT_TRUE(waitFor([&] { return !controller->state().mOpenAppStatus; }, 10000));
    EXPECT_EQ(controller->link().scanModeNum(), 0); // forgotten when the main application quits

    // Job 0 means no job.
    openMenu();
    itemWithTag(1000)->trigger();
    EXPECT_TRUE(log.waitForLine(QStringLiteral("launch type=0 data=0")));
}

TEST_F(MenuTest, ChoicesWhileTheMainApplicationRunsAreSentToIt) {
    const std::int32_t largest = std::numeric_limits<std::int32_t>::max();
    writePreferences(recordWithJobs({jobEntry(-1, ""), jobEntry(largest, "Largest")}));
    openMenu();
    itemWithTag(perch::menu::kLaunchAppTag)->trigger();
    ASSERT_TRUE(log.waitForLine(QStringLiteral("launch type=0 data=0")));
    ASSERT_TRUE(waitFor([&] { return controller->state().mOpenAppStatus; }));
    const auto startsBefore = log.startedPids().size();

    openMenu();
    struct Case {
        std::int64_t tag;
        const char* line;
    };
    const Case cases[] = {
        {999, "event thZB/Scan Parm:long:-1"},
        {std::int64_t{largest} + 1000, "event thZB/Scan Parm:long:2147483647"},
        {perch::menu::kLaunchAppTag, "event thZB/actW Parm:long:1"},
        {perch::menu::kVersionInfoTag, "event thZB/verI Parm:long:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        itemWithTag(c.tag)->trigger();
        EXPECT_TRUE(log.waitForLine(QString::fromLatin1(c.line)));
    }
    EXPECT_EQ(log.startedPids().size(), startsBefore); // nothing launched
    EXPECT_EQ(controller->link().scanModeNum(), 0);
}

TEST_F(MenuTest, WithoutTheMainApplicationEveryItemButCloseAppShowsTheAlert) {
    BundleTree lone;
    const QString loneAgent = lone.makeAgent(QStringLiteral("Elsewhere/PerchAgent.app"));
    ownBundle = BundleTree::bundleAt(loneAgent);
    controller = startController();
    openMenu();
    for (const std::int64_t tag : {perch::menu::kVersionInfoTag, perch::menu::kLaunchAppTag,
                                   std::int64_t{999}, std::int64_t{1001}}) {
        SCOPED_TRACE(tag);
        AlertCloser closer;
        itemWithTag(tag)->trigger();
        EXPECT_EQ(closer.count(), 1);
        EXPECT_EQ(controller->link().scanModeNum(), 0);
    }
    EXPECT_TRUE(log.startedPids().empty());
    AlertCloser closer;
    itemWithTag(perch::menu::kCloseAppTag)->trigger();
    EXPECT_EQ(closer.count(), 0);
    EXPECT_TRUE(app.isTerminating());
}

TEST_F(MenuTest, JobsNumberedLikeTheFixedItemsStayJobs) {
    // Jobs -899, -898 and -897 carry the tags 101, 102 and 103 of CloseApp, VersionInfo and
    // LaunchApp; each stays a job: disabled with the scanner unusable, and chosen, a launch.
    writePreferences(recordWithJobs(
        {jobEntry(-899, "Minus 899"), jobEntry(-898, "Minus 898"), jobEntry(-897, "Minus 897")}));
    using perch::menu::ItemRole;
    controller->watcher().checkScannerAction(-1, 0);
    openMenu();
    for (const std::int32_t number : {-899, -898, -897}) {
        SCOPED_TRACE(number);
        QAction* job = itemWithRole(ItemRole::job(number));
        ASSERT_NE(job, nullptr);
        EXPECT_FALSE(job->isEnabled());
    }
    EXPECT_TRUE(itemWithRole({ItemRole::VersionInfo})->isEnabled());

    controller->watcher().checkScannerAction(0, 0);
    openMenu();
    itemWithRole(ItemRole::job(-899))->trigger();
    EXPECT_FALSE(app.isTerminating());
    EXPECT_EQ(controller->link().scanModeNum(), -899);
    EXPECT_TRUE(log.waitForLine(QStringLiteral("launch type=1 data=-899")));
}

TEST_F(MenuTest, TrayEntriesAreKeyedByWhatTheItemsStandFor) {
    // A job numbered like a fixed item, and two entries of one job number.
    writePreferences(recordWithJobs({jobEntry(-899, "Minus 899"), jobEntry(7, "Seven"),
                                     jobEntry(7, "Seven again"), jobEntry(-1, "")}));
    openMenu();
    const auto keysByLabel = [&] {
        QStringList keys;
        for (const perch::tray::MenuEntry& entry : trayEntries())
            keys << (entry.separator ? entry.key : entry.label + QStringLiteral(": ") + entry.key);
        return keys;
    };
    const QStringList keys = keysByLabel();
    const QStringList jobs = keys.mid(5);
    EXPECT_EQ(jobs, (QStringList{"Minus 899: job -899", "separator after job -899", "Seven: job 7",
                                 "Seven again: job 7#2",
                                 perch::test::builtAgentText(QStringLiteral("JobList_Def00")) +
                                     QStringLiteral(": first-scan")}));
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    openMenu();
    EXPECT_EQ(keysByLabel(), keys); // the same keys after a rebuild

    // Chosen from a tray, the job numbered like CloseApp starts the main application for it.
    trayEntries().at(5).choose();
    EXPECT_FALSE(app.isTerminating());
    EXPECT_EQ(controller->link().scanModeNum(), -899);
    EXPECT_TRUE(log.waitForLine(QStringLiteral("launch type=1 data=-899")));
}

// Without a main application every choice but CloseApp brings up the alert.
class LoneAgentMenuTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        const QString loneAgent = lone.makeAgent(QStringLiteral("Elsewhere/PerchAgent.app"));
        ownBundle = BundleTree::bundleAt(loneAgent);
        controller = startController();
        openMenu();
    }
    BundleTree lone;
};

TEST_F(LoneAgentMenuTest, ChoicesWhileTheAlertIsUpAreDropped) {
    AlertCloser closer([&] {
        itemWithTag(perch::menu::kCloseAppTag)->trigger();
        itemWithTag(1001)->trigger();
    });
    itemWithTag(1002)->trigger();
    EXPECT_EQ(closer.count(), 1); // no second alert inside the first
    EXPECT_FALSE(app.isTerminating());
    EXPECT_EQ(controller->link().scanModeNum(), 0);
}

TEST_F(LoneAgentMenuTest, AnOpeningUnderTheAlertLeavesTheMenuAsItStands) {
    const QStringList before = menuItems(statusMenu());
    QPointer<QAction> chosen = itemWithTag(1002); // made at the opening, owned by the menu
    QStringList underAlert;
    AlertCloser closer([&] { underAlert = openMenu(); });
    // Runs after the controller's handler of the same signal, unless the item has gone.
    bool chosenAliveAfterItsHandler = false;
    QObject::connect(chosen, &QAction::triggered,
                     [&] { chosenAliveAfterItsHandler = !chosen.isNull(); });
    chosen->trigger();
    EXPECT_EQ(closer.count(), 1);
    EXPECT_TRUE(chosenAliveAfterItsHandler);
    EXPECT_EQ(underAlert, before);
    // Closed, the alert lets the next opening rebuild the menu.
    EXPECT_EQ(openMenu(), before);
    EXPECT_TRUE(chosen.isNull());
}

TEST_F(MenuTest, QuitFromTheMenuKeepsTheMenuUntilTheChoiceIsOver) {
    app.setDelegate(controller.get());
    openMenu();
    QPointer<QMenu> menu = &statusMenu();
    QPointer<QAction> closeApp = itemWithTag(perch::menu::kCloseAppTag);
    bool menuAliveAfterQuit = false;
    QObject::connect(closeApp, &QAction::triggered, [&] { menuAliveAfterQuit = !menu.isNull(); });
    closeApp->trigger();
    EXPECT_TRUE(app.isTerminating());
    EXPECT_TRUE(menuAliveAfterQuit);
    EXPECT_EQ(controller->menu().statusMenu(), nullptr);
    // What the application does once its event loop has ended.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(menu.isNull());
    EXPECT_TRUE(closeApp.isNull());
}

} // namespace
