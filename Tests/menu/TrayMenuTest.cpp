// The built agent under a virtual X display with a tray host of our own on the session bus: its
// menu read and chosen from over com.canonical.dbusmenu, as a desktop's tray does.
#include "MenuTestSupport.h"

#include "AgentProcess.h"
#include "ChildProcess.h"
#include "DBusMenuClient.h"
#include "LocalizedText.h"
#include "ScopedEnvironment.h"
#include "StatusNotifierWatcher.h"
#include "VirtualDisplay.h"

#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTest>

namespace {

using namespace perch::test;
using perch::tray::DBusMenuClient;
using perch::tray::MenuEntry;

constexpr int kPatienceMs = 15000;

// The agent's text for key, as its menu shows it.
QString texts(const char* key) { return perch::localizedText(QString::fromLatin1(key)); }

class TrayMenuTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        ASSERT_TRUE(display.isRunning());
        ASSERT_TRUE(watcher.isActive()) << watcher.errorMessage().toStdString();
        setScanner(0, 0);
    }

    void TearDown() override {
        endChild(agent);
        SettingsTest::TearDown();
    }

    // Starts the agent and waits for its tray item; answers a client of its menu.
    std::unique_ptr<DBusMenuClient> startAgent() {
        EXPECT_TRUE(startAgentProcess(agent, agentPath, display.environment(agentEnvironment())));
        if (!waitFor([&] { return !watcher.registeredItems().isEmpty(); }, 2 * kPatienceMs))
            return nullptr;
        QTest::qWait(1000); // past the start-up drain: the scanner's reading is in
        return std::make_unique<DBusMenuClient>(watcher.registeredItems().constFirst());
    }

    static int idOf(const QList<MenuEntry>& entries, const QString& label) {
        for (const MenuEntry& entry : entries)
            if (!entry.separator && entry.shownLabel() == label)
                return entry.id;
        return -1;
    }

    VirtualDisplay display;
    perch::tray::StatusNotifierWatcher watcher;
    QProcess agent;
};

TEST_F(TrayMenuTest, TheHostReadsLabelsSeparatorsEnablingAndWholePictures) {
    writePreferences(recordWithJobs({jobEntry(-1, "", 0, std::nullopt, 1),
                                     jobEntry(1, "Scan & Mail"), jobEntry(2, "scan_to_pdf", 3)}));
    auto menu = startAgent();
    ASSERT_TRUE(menu && menu->isValid()) << (menu ? menu->errorMessage().toStdString() : "");

    const QList<MenuEntry> entries = menu->open();
    ASSERT_EQ(entries.size(), 9);
    QStringList shown;
    for (const MenuEntry& entry : entries)
        shown << (entry.separator ? QStringLiteral("-") : entry.shownLabel());
    EXPECT_EQ(shown, (QStringList{texts("CloseApp"), "-", texts("VersionInfo"), texts("LaunchApp"),
                                  "-", texts("JobList_Def00"), "-", "Scan & Mail", "scan_to_pdf"}));
    for (const MenuEntry& entry : entries)
        EXPECT_TRUE(entry.enabled) << entry.label.toStdString();
    for (int job : {5, 7, 8}) {
        const QImage& picture = entries.at(job).icon;
        ASSERT_FALSE(picture.isNull());
        // The whole 37x16 picture, or a multiple of it: never squeezed into a square.
        EXPECT_EQ(picture.width() * 16, picture.height() * 37) << picture.width();
    }
    EXPECT_FALSE(isBlank(entries.at(5).icon.copy(0, 0, 16, 16))); // the badge
}

TEST_F(TrayMenuTest, ChoicesReachTheAgentAndTheMainApplication) {
    writePreferences(recordWithJobs({jobEntry(3, "Three"), jobEntry(4, "Four")}));
    auto menu = startAgent();
    ASSERT_TRUE(menu && menu->isValid());

    // Not running: the job starts it, and its status query learns the job.
    QList<MenuEntry> entries = menu->open();
    ASSERT_TRUE(menu->click(idOf(entries, "Three")));
    ASSERT_TRUE(log.waitForLine(QStringLiteral("launch type=1 data=3"), kPatienceMs));

    // Running: the choices go to it.
    QTest::qWait(500);
    entries = menu->open();
    struct Case {
        QString label;
        const char* line;
    };
    const Case cases[] = {
        {QStringLiteral("Four"), "event thZB/Scan Parm:long:4"},
        {texts("LaunchApp"), "event thZB/actW Parm:long:1"},
        {texts("VersionInfo"), "event thZB/verI Parm:long:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(menu->click(idOf(entries, c.label)));
        EXPECT_TRUE(log.waitForLine(QString::fromLatin1(c.line), kPatienceMs));
    }

    // An item of a menu since rebuilt: nothing happens.
    const int stale = idOf(entries, "Four");
    menu->open(); // the job items are made anew: "Four" has another id now
    const QStringList before = log.lines();
    menu->click(stale);
    QTest::qWait(1000);
    EXPECT_EQ(log.lines(), before);
    EXPECT_EQ(agent.state(), QProcess::Running);

    // CloseApp: the quit sequence asks the main application to quit, and the agent ends.
    ASSERT_TRUE(menu->click(idOf(menu->open(), texts("CloseApp"))));
    EXPECT_TRUE(endsWithStatusZero(agent, kPatienceMs));
    EXPECT_TRUE(log.waitForLine(QStringLiteral("event aevt/quit"), kPatienceMs));
}

TEST_F(TrayMenuTest, AChoiceMadeWhileTheAgentWaitsForDataIsTakenAfterTheWait) {
    writePreferences(recordWithJobs({jobEntry(3, "Three")}));
    // The main application the agent starts answers 'Data' two seconds late.
    const ScopedEnvironment lateData("PERCH_SCAN_DATA_DELAY_MS", "2000");
    auto menu = startAgent();
    ASSERT_TRUE(menu && menu->isValid());
    const QList<MenuEntry> entries = menu->open();
    ASSERT_TRUE(menu->click(idOf(entries, "Three")));
    ASSERT_TRUE(log.waitForLine(QStringLiteral("launch type=1 data=3"), kPatienceMs));

    // A host opens the menu (the agent asks for 'Data' and waits), and the user chooses from
    // the menu it already shows.
    ASSERT_TRUE(menu->sendAboutToShow());
    ASSERT_TRUE(log.waitForLine(QStringLiteral("event thZB/Data"), kPatienceMs));
    ASSERT_TRUE(menu->click(idOf(entries, texts("VersionInfo"))));
    EXPECT_TRUE(log.waitForLine(QStringLiteral("event thZB/verI Parm:long:1"), kPatienceMs));
    const QStringList lines = log.lines();
    EXPECT_LT(lines.indexOf(QStringLiteral("event thZB/Data")),
              lines.indexOf(QStringLiteral("event thZB/verI Parm:long:1")));
}

// What the X server says of the agent's window titled title: whether it is mapped and viewable,
// and its place; nullopt when there is none.
std::optional<QRect> viewableWindow(const VirtualDisplay& display, const QString& title) {
    const ScopedEnvironment displayName("DISPLAY", display.name());
    const ScopedEnvironment authority("XAUTHORITY",
                                      display.environment({}).value(QStringLiteral("XAUTHORITY")));
    const auto run = runToEnd(QStringLiteral("xwininfo"), {QStringLiteral("-name"), title});
    if (run.exitCode != 0 || !run.out.contains(QStringLiteral("Map State: IsViewable")))
        return std::nullopt;
    const auto number = [&](const char* label) {
        return QRegularExpression(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(label)))
            .match(run.out)
            .captured(1)
            .toInt();
    };
    return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                 number("Height"));
}

TEST_F(TrayMenuTest, VersionInfoWithoutTheMainApplicationShowsThePanelCentred) {
    auto menu = startAgent();
    ASSERT_TRUE(menu && menu->isValid());
    EXPECT_FALSE(viewableWindow(display, QStringLiteral("About")));
    ASSERT_TRUE(menu->click(idOf(menu->open(), texts("VersionInfo"))));
    std::optional<QRect> panel;
    ASSERT_TRUE(waitFor(
        [&] { return (panel = viewableWindow(display, QStringLiteral("About"))).has_value(); },
        kPatienceMs));
    EXPECT_NEAR(panel->center().x(), 1280 / 2, 1);
    EXPECT_NEAR(panel->center().y(), 1024 / 2, 1);
    EXPECT_TRUE(log.lines().isEmpty()); // the main application was not started
}

} // namespace
