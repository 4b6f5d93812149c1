// The reference main application's own side: how it logs what it takes, what it answers, and
// what it logs when the agent is not there.
#include "LinkFixture.h"
#include "RunIdentifiers.h"

#include "PrivateBus.h"

namespace perch::test {
namespace {

// Parameters are logged in the order they came, each as KEY:TYPE:VALUE; a value that is not an
// integer of its type's width shows as its bytes.
TEST_F(LinkTest, MainApplicationLogsEventsAsTheyCame) {
    auto controller = startController();
    ASSERT_GT(startMainApp(), 0);
    struct Case {
        QStringList event;
        const char* line;
    };
    const Case cases[] = {
        {{"thZB", "Scan", "Parm:long:-1"}, "event thZB/Scan Parm:long:-1"},
        {{"thZB", "Cnct", "PmLa:long:1", "Parm:shor:-2", "PmSt:long:0x80000000"},
         "event thZB/Cnct PmLa:long:1 Parm:shor:-2 PmSt:long:-2147483648"},
        {{"thZB", "Cnct", "Parm:shor:hex:ffffffff", "Xtra:TEXT:hi"},
         "event thZB/Cnct Parm:shor:hex:ffffffff Xtra:TEXT:hex:6869"},
        {{"thZB", "actW"}, "event thZB/actW"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ProcessRun run = perchctlSend(QStringList{mainAppIdentifier()} + c.event);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(waitForNthLine("event ", index++), c.line);
    }
}

TEST_F(LinkTest, MainApplicationAnswersDataAndVersionAndNothingElse) {
    auto controller = startController();
    ASSERT_GT(startMainApp(), 0);
    const ProcessRun data = perchctlSend({mainAppIdentifier(), "thZB", "Data"});
    EXPECT_EQ(data.exitCode, 0) << data.err.toStdString();
    EXPECT_EQ(data.out, "Rtrn long 0\n");
    const ProcessRun version = perchctlSend({mainAppIdentifier(), "thZB", "verI", "Parm:long:1"});
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    EXPECT_EQ(version.out, "");
    const ProcessRun status = perchctlSend({mainAppIdentifier(), "evCT", "CkSt"});
    EXPECT_EQ(status.exitCode, 1);
    EXPECT_TRUE(status.err.contains("status -1708")) << status.err.toStdString();
}

// Started where no agent owns its name, it logs the failed query and goes on serving.
TEST_F(LinkTest, MainApplicationWithoutAgent) {
    PrivateBus lonely;
    ASSERT_FALSE(lonely.address().isEmpty());
    pid_t mainApp = -1;
    {
        const ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", lonely.address());
        mainApp = startBundleProgram(tree.mainAppPath());
    }
    ASSERT_GT(mainApp, 0);
    EXPECT_EQ(waitForNthLine("status query failed", 0), "status query failed: status=-600");
    ASSERT_TRUE(endProcess(mainApp));
    EXPECT_EQ(log.lines().last(), "quit");
}

// A controller that has gone leaves the handlers it installed answering, and changing, nothing.
TEST_F(LinkTest, EventsAfterTheControllerHasGoneChangeNothing) {
    startController().reset();
    const ProcessRun run = perchctlSend({agentIdentifier(), "evCT", "CkSt"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "");
}

} // namespace
} // namespace perch::test
