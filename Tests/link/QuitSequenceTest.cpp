// What the agent's quit sequence sends to the main application and leaves in the login items.
#include "LinkFixture.h"
#include "MainAppRecorder.h"

#include "agent/PerchApp_Utility.h"
#include "platform/workspace/Workspace.h"

namespace perch::test {
namespace {

std::vector<MainAppRecorder::Call> quitCalls(const MainAppRecorder& recorder) {
    std::vector<MainAppRecorder::Call> quits;
    for (const auto& call : recorder.callsAfterBarrier())
        if (call.eventClass == ae::kCoreEventClass && call.eventID == ae::kQuitApplication)
            quits.push_back(call);
    return quits;
}

TEST_F(LinkTest, QuitSequence) {
    struct Case {
        const char* name;
        bool showIcon;
        bool mainAppEnds; // the main application quits first, which makes the agent quit
        bool quitSent;
        bool listed;
    };
    const Case cases[] = {
        {"main application running, show icon on", true, false, true, true},
        {"main application running, show icon off", false, false, true, false},
        {"main application quits, show icon off", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainAppRecorder recorder;
        ASSERT_TRUE(recorder.ownsName());
        perch::Application application;
        auto controller = startController();
        application.setDelegate(controller.get());
        state->mOpenAppStatus = true;
        state->mShowIcnLogInPC = c.showIcon;
        controller->loginItems().loginEntry(controller->locator().ownBundlePath(), !c.listed);

        if (c.mainAppEnds) {
            // Without a preferences file the setting stays as it was.
            controller->didTerminateApp(
                Notification{QVariantMap{{Workspace::kApplicationPath, tree.mainAppPath()}}});
        } else {
            application.terminate();
        }
        ASSERT_TRUE(application.isTerminating());
        EXPECT_EQ(quitCalls(recorder).size(), c.quitSent ? 1u : 0u);
        EXPECT_EQ(controller->loginItems().checkLoginItem(), c.listed);
    }
}

} // namespace
} // namespace perch::test
