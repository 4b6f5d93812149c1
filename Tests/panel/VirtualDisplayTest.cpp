// The virtual display that the panel's tests show windows on: a real X server, reachable only with
// its cookie, gone with the object.
#include "VirtualDisplay.h"
#include "ChildProcess.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace perch::test {
namespace {

// Runs xwininfo -root in env; its output, or nothing when it could not reach the display.
std::optional<QString> rootWindowInfo(const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
    // A missing program or one still running after ten seconds fails the first check. The exit
    // code is read last, as it means something only after a normal exit.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(VirtualDisplayTest, ServesItsScreenToClientsWithItsCookieOnly) {
    VirtualDisplay display;
    ASSERT_TRUE(display.isRunning());
    EXPECT_TRUE(display.name().startsWith(QLatin1Char(':')));

    const QProcessEnvironment env = display.environment(QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(env.value(QStringLiteral("DISPLAY")), display.name());
    EXPECT_EQ(env.value(QStringLiteral("QT_QPA_PLATFORM")), QStringLiteral("xcb"));
    EXPECT_FALSE(env.contains(QStringLiteral("WAYLAND_DISPLAY")));

    const std::optional<QString> info = rootWindowInfo(env);
    ASSERT_TRUE(info.has_value());
    EXPECT_TRUE(info->contains(QStringLiteral("Width: 1280"))) << info->toStdString();
    EXPECT_TRUE(info->contains(QStringLiteral("Height: 1024"))) << info->toStdString();
    EXPECT_TRUE(info->contains(QStringLiteral("Depth: 24"))) << info->toStdString();

    // Just XAUTHORITY changes; DISPLAY still names the running server that answered a moment ago,
    // so the refusal can come only from the cookie.
    QProcessEnvironment noCookie = env;
    noCookie.insert(QStringLiteral("XAUTHORITY"), QStringLiteral("/nonexistent"));
    EXPECT_FALSE(rootWindowInfo(noCookie).has_value());
}

TEST(VirtualDisplayTest, TwoDisplaysAtOnceAndNoneLeftAfterwards) {
    // Declared outside the block, so that the way to the first display outlives the display
    // itself.
    QProcessEnvironment firstEnv;
    {
        VirtualDisplay first;
        VirtualDisplay second;
        ASSERT_TRUE(first.isRunning());
        ASSERT_TRUE(second.isRunning());
        EXPECT_NE(first.name(), second.name());
        firstEnv = first.environment(QProcessEnvironment::systemEnvironment());
        EXPECT_TRUE(rootWindowInfo(firstEnv).has_value());
        // Built over the first display's environment, so the base already holds variables that
        // point at another server.
        EXPECT_TRUE(rootWindowInfo(second.environment(firstEnv)).has_value());
    }
    // Both destructors have run by now, the second display's before the first's. The environment
    // that reached a server inside the block must now reach none.
    EXPECT_FALSE(rootWindowInfo(firstEnv).has_value());
}

} // namespace
} // namespace perch::test
