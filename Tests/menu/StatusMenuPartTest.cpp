// The status menu part on its own, its collaborators stood in by a recorder: what each choice
// asks of the rest of the agent, and the menu that the settings read builds without a file.
#include "menu/StatusMenuPart.h"

#include "platform/tray/TrayItem.h"
#include "platform/ui/StatusItem.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using perch::AgentState;
using perch::menu::DefaultItem;
using perch::menu::ItemRole;
using perch::menu::StatusMenuPart;

// A part whose collaborators write what they are asked into calls.
struct RecordedPart {
    explicit RecordedPart(QString mainApp) : mainAppPath(std::move(mainApp)) {}

    StatusMenuPart::Callbacks callbacks() {
        const auto note = [this](const char* call) {
            return [this, call] { calls << QString::fromLatin1(call); };
        };
        return {
            .mainAppPath = [this] { return mainAppPath; },
            .preferencesPath = [] { return QStringLiteral("/nonexistent/preferences.plist"); },
            .connectStatus = [this] { return connectStatus; },
            .askForData = note("askForData"),
            .loginEntry =
                [this](bool add) {
                    calls << (add ? QStringLiteral("loginEntry add")
                                  : QStringLiteral("loginEntry remove"));
                },
            .showAlert = note("showAlert"),
            .quit = note("quit"),
            .sendVersionPanel = note("sendVersionPanel"),
            .openVersionPanel = note("openVersionPanel"),
            .activateMainApp = note("activateMainApp"),
            .launchMainApp = note("launchMainApp"),
            .sendScan =
                [this](std::int32_t job) { calls << QStringLiteral("sendScan %1").arg(job); },
            .launchForJob =
                [this](std::int32_t job) { calls << QStringLiteral("launchForJob %1").arg(job); },
        };
    }

    // Made as at start-up, without settings: the fixed items and the default jobs 999 (the
    // first-scan job) and 1001 to 1003.
    void buildMenu() {
        part.makeDefMenuItems();
        part.createStatusItem(QStringLiteral("bex_osx"), QStringLiteral("Scanner"));
        part.createDefaultMenuItem();
        part.rebuildMenuFromPreferences();
    }

    QString mainAppPath;
    int connectStatus = 0; // the scanner usable
    QStringList calls;
    AgentState state;
    StatusMenuPart part{state, nullptr, callbacks()}; // no bundle: texts are their keys
};

const QString kMainApp = QStringLiteral("/Applications/PerchScan.app");

TEST(StatusMenuPart, EachChoiceAsksTheRestOfTheAgentForOneThing) {
    struct Case {
        ItemRole role;
        bool running;
        QString mainApp;
        QString call;
    };
    const Case cases[] = {
        {{ItemRole::CloseApp, 0}, false, kMainApp, "quit"},
        {{ItemRole::CloseApp, 0}, true, QString(), "quit"},
        {{ItemRole::VersionInfo, 0}, false, kMainApp, "openVersionPanel"},
        {{ItemRole::VersionInfo, 0}, true, kMainApp, "sendVersionPanel"},
        {{ItemRole::VersionInfo, 0}, false, QString(), "showAlert"},
        {{ItemRole::LaunchApp, 0}, false, kMainApp, "launchMainApp"},
        {{ItemRole::LaunchApp, 0}, true, kMainApp, "activateMainApp"},
        {ItemRole::job(1), false, kMainApp, "launchForJob 1"},
        {ItemRole::job(1), true, kMainApp, "sendScan 1"},
        {ItemRole::job(-1), true, kMainApp, "sendScan -1"},
        {ItemRole::job(1), false, QString(), "showAlert"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("tag %1, %2, main application \"%3\"")
                         .arg(c.role.tag())
                         .arg(c.running ? QStringLiteral("running") : QStringLiteral("not running"))
                         .arg(c.mainApp)
                         .toStdString());
        RecordedPart recorded(c.mainApp);
        recorded.state.mOpenAppStatus = c.running;
        recorded.buildMenu();
        recorded.calls.clear();
        recorded.part.selectedAction(c.role);
        EXPECT_EQ(recorded.calls, QStringList{c.call});
    }
}

TEST(StatusMenuPart, AChoiceTheMenuCannotTakeNowAsksNothing) {
    RecordedPart recorded(kMainApp);
    // No menu yet.
    recorded.part.selectedAction(ItemRole::job(1));
    EXPECT_TRUE(recorded.calls.isEmpty());

    recorded.buildMenu();
    recorded.calls.clear();
    // A job the menu does not hold (a tray may send a choice from a menu that has changed since).
    recorded.part.selectedAction(ItemRole::job(4));
    EXPECT_TRUE(recorded.calls.isEmpty());
    // A job held but disabled: the scanner became unusable.
    recorded.connectStatus = -1;
    recorded.part.menuStateChanged();
    recorded.part.selectedAction(ItemRole::job(1));
    EXPECT_TRUE(recorded.calls.isEmpty());
    // Quit can always be chosen.
    recorded.part.selectedAction({ItemRole::CloseApp, 0});
    EXPECT_EQ(recorded.calls, QStringList{QStringLiteral("quit")});
}

TEST(StatusMenuPart, WithoutSettingsTheMenuHoldsThePrebuiltDefaultItemsUntilReleased) {
    RecordedPart recorded(kMainApp);
    StatusMenuPart& part = recorded.part;
    EXPECT_EQ(part.statusItem(), nullptr);
    EXPECT_TRUE(part.items().empty());
    EXPECT_EQ(part.prebuiltItem(DefaultItem::FirstScan), nullptr);

    // Named images come from the agent's bundle, which this test stages none of: the image shown
    // is looked at by the controller's tests.
    recorded.buildMenu();
    ASSERT_NE(part.statusItem(), nullptr);
    EXPECT_EQ(part.statusItem()->toolTip(), "Scanner");

    std::vector<std::int64_t> tags;
    for (const perch::menu::MenuItem& item : part.items())
        tags.push_back(item.isSeparator() ? 0 : item.role->tag());
    EXPECT_EQ(tags, (std::vector<std::int64_t>{101, 0, 102, 103, 0, 999, 0, 1001, 1002, 1003}));
    // The first-scan item is always pre-built; the folder item only where the desktop's icon
    // theme has a folder picture, so its slot is not checked for the pre-built one here.
    const perch::menu::MenuItem* firstScan = part.prebuiltItem(DefaultItem::FirstScan);
    ASSERT_NE(firstScan, nullptr);
    EXPECT_EQ(part.items().at(5).picture.cacheKey(), firstScan->picture.cacheKey());
    // No settings record: the agent stays in the login items; nothing is asked of a main
    // application that does not run.
    EXPECT_EQ(recorded.calls, QStringList{QStringLiteral("loginEntry add")});

    // Trays are given one entry per item.
    EXPECT_EQ(part.statusItem()->trayItem().menuEntries().size(), part.items().size());

    part.releaseMenu();
    EXPECT_TRUE(part.items().empty());
    EXPECT_TRUE(part.statusItem()->trayItem().menuEntries().empty());
    EXPECT_EQ(part.prebuiltItem(DefaultItem::FirstScan), nullptr);
}

} // namespace
