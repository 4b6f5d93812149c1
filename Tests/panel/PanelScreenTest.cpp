// The version panel on a real X display: shown mapped and centred with the main application's
// texts, raised and given the keyboard focus, hidden by a real Ctrl+W key event, shown again
// with the same texts, and left in its place when shown while already open.
#include "BundleTree.h"
#include "ChildProcess.h"
#include "ScopedEnvironment.h"
#include "TestSupport.h"
#include "VirtualDisplay.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

using perch::test::BundleTree;
using perch::test::ScopedEnvironment;
using perch::test::VirtualDisplay;
using perch::test::waitFor;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

// The probe's answer to a command.
struct PanelState {
    bool visible = false;
    QString window; // the X window id, in decimal
    int wPresses = 0;
    QString name, version, copyright;
};

// What the X server says of a window.
struct WindowAttributes {
    bool viewable = false;
    int x = 0, y = 0, width = 0, height = 0;
};

class PanelScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.isRunning());
        tree.makeMainApp(QStringLiteral("Applications/PerchScan.app"));
        // The probe takes the agent's place in its bundle, with the agent's Info.plist and
        // resources, under an identifier of its own: no agent that another test program starts
        // meanwhile takes it for a copy of itself.
        const QString agent = QStringLiteral(PERCH_AGENT_APP);
        perch::Dictionary info = *BundleTree::builtInfo(agent).asDictionary();
        std::erase_if(info, [](const auto& entry) { return entry.first == "CFBundleIdentifier"; });
        info.emplace_back("CFBundleIdentifier", perch::Value("org.perch.test.PanelProbe"));
        tree.makeBundle(
            QStringLiteral("Applications/PerchScan.app/Contents/Library/LoginItems/PerchAgent.app"),
            perch::Value(std::move(info)), QStringLiteral(PERCH_PANEL_PROBE),
            agent + QStringLiteral("/Contents/Resources"));
        const QProcessEnvironment env =
            display.environment(QProcessEnvironment::systemEnvironment());
        for (const char* name : {"DISPLAY", "XAUTHORITY"})
            clientEnvironment.emplace_back(
                std::make_unique<ScopedEnvironment>(name, env.value(QString::fromLatin1(name))));
        probe.setProcessEnvironment(env);
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(tree.mainAppPath() +
                        QStringLiteral("/Contents/Library/LoginItems/PerchAgent.app/Contents/"
                                       "MacOS/PerchAgent"),
                    {});
        ASSERT_TRUE(probe.waitForStarted(5000));
    }

    void TearDown() override {
        probe.closeWriteChannel();
        if (!probe.waitForFinished(5000))
            perch::test::endChild(probe);
    }

    std::optional<PanelState> command(const QByteArray& line) {
        probe.write(line + '\n');
        if (!waitFor([&] { return probe.canReadLine(); }, 10000))
            return std::nullopt;
        const QStringList fields = QString::fromUtf8(probe.readLine()).chopped(1).split('\t');
        const QStringList head = fields.value(0).split(' ');
        if (fields.size() != 4 || head.size() != 3)
            return std::nullopt;
        return PanelState{head[0] == QLatin1String("1"),
                          head[1],
                          head[2].toInt(),
                          fields[1],
                          fields[2],
                          fields[3]};
    }

    std::optional<WindowAttributes> attributes(const QString& window) {
        const auto run =
            perch::test::runToEnd(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
        if (run.exitCode != 0)
            return std::nullopt;
        auto number = [&](const char* label) {
            const QRegularExpression pattern(QStringLiteral("%1:\\s+(-?\\d+)").arg(label));
            return pattern.match(run.out).captured(1).toInt();
        };
        return WindowAttributes{run.out.contains(QStringLiteral("Map State: IsViewable")),
                                number("Absolute upper-left X"), number("Absolute upper-left Y"),
                                number("Width"), number("Height")};
    }

    bool viewable(const QString& window) {
        const auto a = attributes(window);
        return a && a->viewable;
    }

    QString focusedWindow() {
        return perch::test::runToEnd(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")})
            .out.trimmed();
    }

    bool typeKeys(const QString& keys) {
        return perch::test::runToEnd(QStringLiteral("xdotool"), {QStringLiteral("key"), keys})
                   .exitCode == 0;
    }

    // Shows the panel and waits until it is mapped and has the keyboard focus.
    std::optional<PanelState> open() {
        auto state = command("open");
        if (!state || !state->visible)
            return std::nullopt;
        const QString window = state->window;
        if (!waitFor([&] { return viewable(window) && focusedWindow() == window; }, 10000))
            return std::nullopt;
        return state;
    }

    void expectCentred(const WindowAttributes& a) {
        EXPECT_NEAR(a.x, (kScreenWidth - a.width) / 2, 1);
        EXPECT_NEAR(a.y, (kScreenHeight - a.height) / 2, 1);
    }

    VirtualDisplay display;
    BundleTree tree;
    // The X clients that the test runs reach the virtual display.
    std::vector<std::unique_ptr<ScopedEnvironment>> clientEnvironment;
    QProcess probe;
};

TEST_F(PanelScreenTest, ShownCentredHiddenByCtrlWShownAgain) {
    const auto first = open();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, QStringLiteral("PerchScan"));
    EXPECT_TRUE(first->version.startsWith(QStringLiteral("Version ")))
        << first->version.toStdString();
    EXPECT_GT(first->version.size(), 8);
    EXPECT_TRUE(first->copyright.contains(QStringLiteral("Copyright")));
    const auto shown = attributes(first->window);
    ASSERT_TRUE(shown);
    EXPECT_GT(shown->width, 0);
    expectCentred(*shown);

    // Not the panel's keys: a W press arrives, and the panel stays.
    ASSERT_TRUE(typeKeys(QStringLiteral("ctrl+shift+w")));
    ASSERT_TRUE(typeKeys(QStringLiteral("w")));
    ASSERT_TRUE(waitFor([&] {
        const auto state = command("state");
        return state && state->wPresses == 2;
    }));
    EXPECT_TRUE(command("state")->visible);
    EXPECT_TRUE(viewable(first->window));

    ASSERT_TRUE(typeKeys(QStringLiteral("ctrl+w")));
    EXPECT_TRUE(waitFor([&] { return !viewable(first->window); }, 10000));
    const auto hidden = command("state");
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(hidden->visible);
    EXPECT_EQ(hidden->wPresses, 3);

    const auto again = open();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->name, first->name);
    EXPECT_EQ(again->version, first->version);
    EXPECT_EQ(again->copyright, first->copyright);
    const auto reshown = attributes(again->window);
    ASSERT_TRUE(reshown);
    expectCentred(*reshown);
}

TEST_F(PanelScreenTest, OpenPanelKeepsItsPlace) {
    const auto first = open();
    ASSERT_TRUE(first);
    const QString window = first->window;
    ASSERT_EQ(perch::test::runToEnd(QStringLiteral("xdotool"),
                                    {QStringLiteral("windowmove"), window, QStringLiteral("40"),
                                     QStringLiteral("60")})
                  .exitCode,
              0);
    ASSERT_TRUE(waitFor([&] {
        const auto a = attributes(window);
        return a && a->x == 40 && a->y == 60;
    }));
    // The panel must have seen its move before it is asked to show itself again.
    ASSERT_TRUE(command("state"));

    const auto again = command("open");
    ASSERT_TRUE(again && again->visible);
    EXPECT_EQ(again->window, window);
    ASSERT_TRUE(command("state"));
    const auto kept = attributes(window);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->viewable);
    EXPECT_EQ(kept->x, 40);
    EXPECT_EQ(kept->y, 60);
}

} // namespace
