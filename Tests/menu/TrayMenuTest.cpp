// The built agent under a virtual X display with a tray host of our own on the session bus: its
// item and menu read and chosen from over org.kde.StatusNotifierItem and com.canonical.dbusmenu,
// as a desktop's tray does.
#include "MenuTestSupport.h"

#include "AgentProcess.h"
#include "ChildProcess.h"
#include "DBusMenuClient.h"
#include "ScopedEnvironment.h"
#include "StatusNotifierWatcher.h"
#include "VirtualDisplay.h"
#include "platform/tray/DBusMenuTypes.h"
#include "platform/tray/StatusNotifierItem.h"
#include "platform/ui/TextFormat.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>

#include <optional>

namespace {

using namespace perch::test;
using perch::Array;
using perch::tray::DBusMenuClient;
using perch::tray::LayoutEntry;
using perch::tray::StatusNotifierWatcher;

constexpr int kPatienceMs = 15000;

// The agent's text for key, as its menu shows it.
QString texts(const char* key) { return perch::test::builtAgentText(QString::fromLatin1(key)); }

QStringList shownLabels(const QList<LayoutEntry>& entries) {
    QStringList shown;
    for (const LayoutEntry& entry : entries)
        shown << (entry.separator ? QStringLiteral("-") : entry.shownLabel());
    return shown;
}

const LayoutEntry* entryShown(const QList<LayoutEntry>& entries, const QString& label) {
    for (const LayoutEntry& entry : entries)
        if (!entry.separator && entry.shownLabel() == label)
            return &entry;
    return nullptr;
}

int idOf(const QList<LayoutEntry>& entries, const QString& label) {
    const LayoutEntry* entry = entryShown(entries, label);
    return entry ? entry->id : -1;
}

// The largest alpha of image's pixels.
int strongestAlpha(const QImage& image) {
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            strongest = std::max(strongest, qAlpha(image.pixel(x, y)));
    return strongest;
}

class TrayMenuTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // The agent ticks often, so that waiting for its ticks is short.
        agentPath = tree.makeAgent(
            QStringLiteral("Applications/PerchScan.app/Contents/Library/LoginItems/PerchAgent.app"),
            {{"PerchPollInterval", perch::Value("50")}});
        ASSERT_TRUE(display.isRunning());
        startWatcher();
        setScanner(0, 0);
    }

    void TearDown() override {
        endChild(agent);
        SettingsTest::TearDown();
    }

    void startWatcher(int objectDelayMs = 0) {
        watcher.emplace(QDBusConnection::sessionBus(), objectDelayMs);
        ASSERT_TRUE(watcher->isActive()) << watcher->errorMessage().toStdString();
    }

    void startAgentProcess() {
        ASSERT_TRUE(perch::test::startAgentProcess(agent, agentPath,
                                                   display.environment(agentEnvironment())));
    }

    bool itemRegistered() {
        return waitFor([&] { return watcher && !watcher->registeredItems().isEmpty(); },
                       2 * kPatienceMs);
    }

    // Starts the agent and waits for its tray item; answers a client of its menu.
    std::unique_ptr<DBusMenuClient> startAgent() {
        startAgentProcess();
        if (!itemRegistered())
            return nullptr;
        if (!waitForAgentTicks(1)) // past the start-up drain: the scanner's reading is in
            return nullptr;
        return std::make_unique<DBusMenuClient>(watcher->registeredItems().constFirst());
    }

    // Runs the event loop until the agent has ticked count more times.
    static bool waitForMoreAgentTicks(qulonglong count) {
        return waitForAgentTicks(agentStatus().value("Ticks").toULongLong() + count);
    }

    VirtualDisplay display;
    std::optional<StatusNotifierWatcher> watcher;
    QProcess agent;
};

#define ASSERT_CLIENT(menu)                                                                        \
    ASSERT_TRUE((menu) && (menu)->isValid()) << ((menu) ? (menu)->errorMessage().toStdString() : "")

TEST_F(TrayMenuTest, TheHostReadsLabelsSeparatorsEnablingAndSquarePictures) {
    writePreferences(recordWithJobs({jobEntry(-1, "", 0, std::nullopt, 1),
                                     jobEntry(1, "Scan & Mail"), jobEntry(2, "scan_to_pdf", 3)}));
    auto menu = startAgent();
    ASSERT_CLIENT(menu);

    const QList<LayoutEntry> entries = menu->open();
    EXPECT_EQ(shownLabels(entries),
              (QStringList{texts("CloseApp"), "-", texts("VersionInfo"), texts("LaunchApp"), "-",
                           texts("JobList_Def00"), "-", "Scan & Mail", "scan_to_pdf"}));
    for (const LayoutEntry& entry : entries)
        EXPECT_TRUE(entry.enabled) << entry.label.toStdString();
    for (int job : {5, 7, 8}) {
        const QImage& picture = entries.at(job).icon;
        ASSERT_FALSE(picture.isNull());
        // Square, at 16 pixels for each device pixel per logical pixel.
        EXPECT_EQ(picture.width(), picture.height());
        EXPECT_EQ(picture.width() % 16, 0) << picture.width();
        EXPECT_GT(strongestAlpha(picture), 0);
    }
    // The first-scan job's badge is an emblem in the corner of its square.
    const QImage& firstScan = entries.at(5).icon;
    const int side = firstScan.width();
    EXPECT_GT(
        strongestAlpha(firstScan.copy(side * 5 / 8, side * 5 / 8, side * 3 / 8, side * 3 / 8)), 0);
}

TEST_F(TrayMenuTest, TheLayoutReadBeforeAnyOpeningHoldsTheJobItems) {
    writePreferences(recordWithJobs({jobEntry(3, "Three"), jobEntry(4, "Four")}));
    auto menu = startAgent();
    ASSERT_CLIENT(menu);
    // As panels do when an item registers: the layout, with no AboutToShow before it.
    const QList<LayoutEntry> entries = menu->layout();
    EXPECT_EQ(shownLabels(entries), (QStringList{texts("CloseApp"), "-", texts("VersionInfo"),
                                                 texts("LaunchApp"), "-", "Three", "-", "Four"}));
    // Opening rebuilds the same items: nothing for a host to redo, every id kept.
    const int layoutsBefore = menu->layoutUpdates();
    const QList<LayoutEntry> opened = menu->open();
    ASSERT_EQ(opened.size(), entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        EXPECT_EQ(opened.at(i).id, entries.at(i).id) << i;
    ASSERT_TRUE(waitForMoreAgentTicks(2));
    EXPECT_EQ(menu->layoutUpdates(), layoutsBefore);
}

TEST_F(TrayMenuTest, ChangedPreferencesChangeTheLayoutWithoutAnOpening) {
    writePreferences(recordWithJobs({jobEntry(1, "One"), jobEntry(2, "Two")}));
    auto menu = startAgent();
    ASSERT_CLIENT(menu);
    const QList<LayoutEntry> before = menu->layout();
    const int two = idOf(before, "Two");
    ASSERT_GT(two, 0);

    // Replaced by a rename, as the main application's writer does.
    int updates = menu->layoutUpdates();
    writePreferences(recordWithJobs({jobEntry(2, "Two"), jobEntry(5, "Five")}));
    ASSERT_TRUE(waitFor([&] { return menu->layoutUpdates() > updates; }, kPatienceMs));
    QList<LayoutEntry> after = menu->layout();
    EXPECT_EQ(shownLabels(after).mid(5), (QStringList{"Two", "-", "Five"}));
    EXPECT_EQ(idOf(after, "Two"), two); // the same job keeps its id

    // Written in place: the same file, another title of the same job.
    const QString scratch = homeDir() + QStringLiteral("/scratch.plist");
    ASSERT_TRUE(writePreferencesFile(
        scratch.toStdString(), recordWithJobs({jobEntry(2, "Two renamed"), jobEntry(5, "Five")}),
        PreferencesFormat::Binary, nullptr));
    QFile file(scratch);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    writePreferencesBytes(file.readAll());
    ASSERT_TRUE(waitFor([&] { return idOf(menu->layout(), "Two renamed") == two; }, kPatienceMs));
}

TEST_F(TrayMenuTest, LabelsOnTheWireShowTitlesAsWritten) {
    struct Case {
        const char* title;
        const char* wire;
    };
    const Case cases[] = {
        {"_Fax & Print", "__Fax & Print"},
        {"A__B && C_&_D", "A____B && C__&__D"},
        {"Scan_to_File", "Scan__to__File"},
        {"&&", "&&"},
    };
    Array jobs;
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
        jobs.push_back(jobEntry(i + 1, cases[i].title));
    writePreferences(recordWithJobs(std::move(jobs)));
    auto menu = startAgent();
    ASSERT_CLIENT(menu);
    const QList<LayoutEntry> entries = menu->layout();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const LayoutEntry* entry = entryShown(entries, QString::fromUtf8(c.title));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->label, QString::fromUtf8(c.wire));
    }
}

TEST_F(TrayMenuTest, TheScannersReadingChangesEnablingAndDimmingWithoutAnOpening) {
    unplugScanner();
    writePreferences(recordWithJobs({jobEntry(1, "One")}));
    auto menu = startAgent();
    ASSERT_CLIENT(menu);
    const QList<LayoutEntry> unusable = menu->layout();
    const LayoutEntry* off = entryShown(unusable, "One");
    ASSERT_NE(off, nullptr);
    EXPECT_FALSE(off->enabled);
    const QImage dimmed = off->icon;

    const int updates = menu->propertyUpdates() + menu->layoutUpdates();
    setScanner(0, 0);
    ASSERT_TRUE(waitFor([&] { return menu->propertyUpdates() + menu->layoutUpdates() > updates; },
                        kPatienceMs));
    const QList<LayoutEntry> entries = menu->layout();
    const LayoutEntry* on = entryShown(entries, "One");
    ASSERT_NE(on, nullptr);
    EXPECT_TRUE(on->enabled);
    EXPECT_EQ(on->icon.size(), dimmed.size());
    EXPECT_LT(strongestAlpha(dimmed), strongestAlpha(on->icon));
}

TEST_F(TrayMenuTest, TheItemIsAMenuWithIconsAtTraySizes) {
    auto menu = startAgent();
    ASSERT_CLIENT(menu);
    EXPECT_EQ(menu->itemProperty(QStringLiteral("ItemIsMenu")), QVariant(true));
    EXPECT_EQ(menu->itemProperty(QStringLiteral("Status")).toString(), QStringLiteral("Active"));
    EXPECT_FALSE(menu->itemProperty(QStringLiteral("Id")).toString().isEmpty());
    const QVariant pixmaps = menu->itemProperty(QStringLiteral("IconPixmap"));
    const auto icons = qdbus_cast<perch::tray::SniIconPixmaps>(pixmaps);
    QList<int> sides;
    for (const perch::tray::SniIconPixmap& icon : icons) {
        EXPECT_EQ(icon.width, icon.height);
        EXPECT_EQ(icon.bytes.size(), icon.width * icon.height * 4);
        sides << icon.width;
    }
    EXPECT_EQ(sides, (QList<int>{16, 22, 24, 32, 48, 64}));
    const auto toolTip =
        qdbus_cast<perch::tray::SniToolTip>(menu->itemProperty(QStringLiteral("ToolTip")));
    EXPECT_FALSE(toolTip.title.isEmpty());
}

TEST_F(TrayMenuTest, AWatcherThatStartsLateOrRestartsGetsTheItem) {
    watcher.reset();
    startAgentProcess();
    ASSERT_TRUE(waitFor([] { return agentOwnsItsName(); }, kPatienceMs));
    ASSERT_TRUE(waitForAgentTicks(1)); // its tray item made, with no watcher to take it
    startWatcher();                    // a panel started after the agent
    ASSERT_TRUE(itemRegistered());
    DBusMenuClient late(watcher->registeredItems().constFirst());
    ASSERT_TRUE(late.isValid());
    EXPECT_GT(late.layout().size(), 5); // its job items too

    watcher.reset();                       // the panel restarts
    ASSERT_TRUE(waitForMoreAgentTicks(1)); // the agent has seen the watcher go
    startWatcher();
    ASSERT_TRUE(itemRegistered());
    DBusMenuClient again(watcher->registeredItems().constFirst());
    ASSERT_TRUE(again.isValid());
    EXPECT_GT(again.layout().size(), 5);
}

TEST_F(TrayMenuTest, AWatcherThatOwnsItsNameBeforeItServesItsObjectGetsTheItem) {
    // Some panels take the watcher's name a moment before they serve its object: the agent's
    // first registration, sent when the name appears, is answered "no such object".
    watcher.reset();
    startAgentProcess();
    ASSERT_TRUE(waitFor([] { return agentOwnsItsName(); }, kPatienceMs));
    ASSERT_TRUE(waitForAgentTicks(1)); // its tray item made, with no watcher to take it
    startWatcher(700);
    ASSERT_TRUE(itemRegistered());
    DBusMenuClient late(watcher->registeredItems().constFirst());
    ASSERT_TRUE(late.isValid());
    EXPECT_GT(late.layout().size(), 5);
}

TEST_F(TrayMenuTest, AWatcherThatForgetsTheItemWhileTheAgentRunsGetsItAgain) {
    // As at a login: the agent is on the bus first, and the panel's watcher, once it comes,
    // unregisters the item a moment after it took it.
    watcher.reset();
    startAgentProcess();
    ASSERT_TRUE(waitFor([] { return agentOwnsItsName(); }, kPatienceMs));
    ASSERT_TRUE(waitForAgentTicks(1));
    startWatcher();
    watcher->forgetNextRegistrations(1);
    ASSERT_TRUE(itemRegistered());
    EXPECT_EQ(watcher->registrations(), 2);
    DBusMenuClient again(watcher->registeredItems().constFirst());
    ASSERT_TRUE(again.isValid());
    EXPECT_GT(again.layout().size(), 5);

    // Later, forgotten again while the agent runs.
    watcher->forget(watcher->registeredItems().constFirst());
    ASSERT_TRUE(itemRegistered());
    EXPECT_EQ(watcher->registrations(), 3);
}

TEST_F(TrayMenuTest, ChoicesReachTheAgentAndTheMainApplication) {
    writePreferences(recordWithJobs({jobEntry(3, "Three"), jobEntry(4, "Four")}));
    auto menu = startAgent();
    ASSERT_CLIENT(menu);

    // Not running: the job starts it, and its status query learns the job.
    QList<LayoutEntry> entries = menu->open();
    ASSERT_TRUE(menu->click(idOf(entries, "Three")));
    ASSERT_TRUE(log.waitForLine(QStringLiteral("launch type=1 data=3"), kPatienceMs));

    // Running: the choices go to it, by ids read before the menu was rebuilt.
    ASSERT_TRUE(waitFor([] { return agentStatus().value("MainApplicationRunning").toBool(); },
                        kPatienceMs));
    const int four = idOf(entries, "Four");
    entries = menu->open();
    EXPECT_EQ(idOf(entries, "Four"), four);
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

    // An item that has gone: the host is told, and nothing happens.
    writePreferences(recordWithJobs({jobEntry(3, "Three")}));
    ASSERT_TRUE(waitFor([&] { return idOf(menu->layout(), "Four") < 0; }, kPatienceMs));
    const QStringList before = log.lines();
    EXPECT_FALSE(menu->click(four));
    // A choice made after it reaches the main application after anything the click could send.
    ASSERT_TRUE(menu->click(idOf(menu->layout(), texts("LaunchApp"))));
    ASSERT_TRUE(waitFor([&] { return log.lines().size() > before.size(); }, kPatienceMs));
    EXPECT_EQ(log.lines().mid(before.size()), QStringList{"event thZB/actW Parm:long:1"});
    EXPECT_EQ(agent.state(), QProcess::Running);

    // CloseApp: the quit sequence asks the main application to quit, and the agent ends.
    ASSERT_TRUE(menu->click(idOf(menu->open(), texts("CloseApp"))));
    EXPECT_TRUE(endsWithStatusZero(agent, kPatienceMs));
    EXPECT_TRUE(log.waitForLine(QStringLiteral("event aevt/quit"), kPatienceMs));
}

TEST_F(TrayMenuTest, OddRequestsAreAnsweredAndChangeNothing) {
    writePreferences(recordWithJobs({jobEntry(1, "One")}));
    auto menu = startAgent();
    ASSERT_CLIENT(menu);
    const QList<LayoutEntry> entries = menu->layout();
    const int unknown = 999999;
    const auto isError = [](const QDBusMessage& reply) {
        return reply.type() == QDBusMessage::ErrorMessage &&
               reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs");
    };
    const QVariant noNames = QVariant::fromValue(QStringList());
    EXPECT_TRUE(isError(menu->callMenu("GetLayout", {unknown, -1, noNames})));
    EXPECT_TRUE(isError(menu->callMenu("GetProperty", {unknown, QStringLiteral("label")})));
    EXPECT_TRUE(isError(menu->callMenu(
        "GetProperty", {entries.constFirst().id, QStringLiteral("no-such-property")})));
    EXPECT_TRUE(isError(menu->callMenu(
        "Event", {unknown, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u})));
    EXPECT_TRUE(isError(menu->callMenu("AboutToShow", {unknown})));

    const QDBusMessage group =
        menu->callMenu("AboutToShowGroup", {QVariant::fromValue(QList<int>{0, unknown})});
    ASSERT_EQ(group.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(qdbus_cast<QList<int>>(group.arguments().value(1)), QList<int>{unknown});

    // Depths: 0 is the root alone, any other the whole menu; an item's own layout has no children.
    for (const int depth : {0, 1, -1, -9, 2}) {
        SCOPED_TRACE(depth);
        const QDBusMessage reply = menu->callMenu("GetLayout", {0, depth, noNames});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
        const auto root = qdbus_cast<perch::tray::DBusMenuLayoutItem>(reply.arguments().value(1));
        EXPECT_EQ(root.children.size(), depth == 0 ? 0 : entries.size());
    }
    const QDBusMessage item = menu->callMenu("GetLayout", {entries.constLast().id, -1, noNames});
    ASSERT_EQ(item.type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(
        qdbus_cast<perch::tray::DBusMenuLayoutItem>(item.arguments().value(1)).children.isEmpty());

    // Events of other kinds, and on separators, choose nothing; the agent goes on.
    const QStringList before = log.lines();
    menu->callMenu("Event", {entries.at(1).id, QStringLiteral("clicked"),
                             QVariant::fromValue(QDBusVariant(0)), 0u});
    menu->callMenu("Event", {idOf(entries, "One"), QStringLiteral("hovered"),
                             QVariant::fromValue(QDBusVariant(0)), 0u});
    // Ticks go on (a launch would stop them until the main application reports in), and the
    // agent counts no main application process.
    ASSERT_TRUE(waitForMoreAgentTicks(2));
    EXPECT_EQ(agentStatus().value("MainApplicationProcesses").toString(), QString());
    EXPECT_EQ(log.lines(), before);
    EXPECT_EQ(agent.state(), QProcess::Running);
    EXPECT_EQ(shownLabels(menu->open()), shownLabels(entries));
}

TEST_F(TrayMenuTest, AChoiceMadeWhileTheAgentWaitsForDataIsTakenAfterTheWait) {
    writePreferences(recordWithJobs({jobEntry(3, "Three")}));
    // The main application the agent starts answers 'Data' two seconds late.
    const ScopedEnvironment lateData("PERCH_SCAN_DATA_DELAY_MS", "2000");
    auto menu = startAgent();
    ASSERT_CLIENT(menu);
    const QList<LayoutEntry> entries = menu->open();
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
    ASSERT_CLIENT(menu);
    // Titled by what it shows: the main application's name.
    const QString title = perch::formatWithString(texts("PanelTitle"), QStringLiteral("PerchScan"));
    EXPECT_FALSE(viewableWindow(display, title));
    ASSERT_TRUE(menu->click(idOf(menu->open(), texts("VersionInfo"))));
    std::optional<QRect> panel;
    ASSERT_TRUE(
        waitFor([&] { return (panel = viewableWindow(display, title)).has_value(); }, kPatienceMs));
    EXPECT_NEAR(panel->center().x(), 1280 / 2, 1);
    EXPECT_NEAR(panel->center().y(), 1024 / 2, 1);
    EXPECT_TRUE(log.lines().isEmpty()); // the main application was not started
}

} // namespace
