// The status menu part on its own, its collaborators stood in by a recorder: what each choice
// asks of the rest of the agent, and the menu that the settings read builds without a file.
#include "menu/StatusMenuPart.h"

#include "menu/JobMenuItems.h"
#include "platform/ui/StatusItem.h"

#include <QAction>
#include <QMenu>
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
            .connectStatus = [] { return 0; },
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

    QString mainAppPath;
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
        {ItemRole::job(4), false, kMainApp, "launchForJob 4"},
        {ItemRole::job(4), true, kMainApp, "sendScan 4"},
        {ItemRole::job(-899), true, kMainApp, "sendScan -899"}, // CloseApp's tag, still a job
        {ItemRole::job(4), false, QString(), "showAlert"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("tag %1, %2, main application \"%3\"")
                         .arg(c.role.tag())
                         .arg(c.running ? QStringLiteral("running") : QStringLiteral("not running"))
                         .arg(c.mainApp)
                         .toStdString());
        RecordedPart recorded(c.mainApp);
        recorded.state.mOpenAppStatus = c.running;
        QAction item;
        perch::menu::setItemRole(item, c.role);
        recorded.part.selectedAction(&item);
        EXPECT_EQ(recorded.calls, QStringList{c.call});
    }

    // An item that stands for nothing, or none, asks nothing.
    RecordedPart recorded(kMainApp);
    QAction bare;
    recorded.part.selectedAction(&bare);
    recorded.part.selectedAction(nullptr);
    EXPECT_TRUE(recorded.calls.isEmpty());
}

TEST(StatusMenuPart, WithoutSettingsTheMenuHoldsThePrebuiltDefaultItemsUntilReleased) {
    RecordedPart recorded(kMainApp);
    StatusMenuPart& part = recorded.part;
    EXPECT_EQ(part.statusItem(), nullptr);
    EXPECT_EQ(part.statusMenu(), nullptr);
    EXPECT_EQ(part.prebuiltItem(DefaultItem::FirstScan), nullptr);

    part.makeDefMenuItems();
    // Named images come from the agent's bundle, which this test stages none of: the image shown
    // is looked at by the controller's tests.
    part.createStatusItem(QStringLiteral("bex_osx"), QStringLiteral("Scanner"));
    part.createDefaultMenuItem();
    part.rebuildMenuFromPreferences();
    ASSERT_NE(part.statusItem(), nullptr);
    EXPECT_EQ(part.statusItem()->toolTip(), "Scanner");
    ASSERT_EQ(part.statusItem()->menu(), part.statusMenu());

    std::vector<std::int64_t> tags;
    for (const QAction* item : part.statusMenu()->actions())
        tags.push_back(perch::menu::itemTag(*item));
    EXPECT_EQ(tags, (std::vector<std::int64_t>{101, 0, 102, 103, 0, 999, 0, 1001, 1002, 1003}));
    // The first-scan item is always pre-built; the folder item only where the desktop's icon
    // theme has a folder picture, so its slot is not checked for the pre-built one here.
    EXPECT_EQ(part.statusMenu()->actions().at(5), part.prebuiltItem(DefaultItem::FirstScan));
    // No settings record: the agent stays in the login items; nothing is asked of a main
    // application that does not run.
    EXPECT_EQ(recorded.calls, QStringList{QStringLiteral("loginEntry add")});

    part.releaseMenu();
    EXPECT_EQ(part.statusMenu(), nullptr);
    EXPECT_EQ(part.statusItem()->menu(), nullptr);
    EXPECT_EQ(part.prebuiltItem(DefaultItem::FirstScan), nullptr);
}

} // namespace
