#pragma once

#include "AlertCloser.h"
#include "BundleTree.h"
#include "MainAppLog.h"
#include "Scanner.h"
#include "TestSupport.h"
#include "agent/ButtonWatcher.h"
#include "agent/MainAppLocator.h"
#include "agent/PerchAppCntlr.h"
#include "link/MainAppLink.h"
#include "menu/StatusMenuPart.h"
#include "platform/system/Application.h"
#include "platform/ui/StatusItem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>

// A staged PerchScan.app holding the agent, whose bundle the controllers are given; the
// simulated data source in reach, unplugged; a fresh main-application log.
class AgentTest : public ::testing::Test {
protected:
    void SetUp() override {
        agentPath = tree.makeStandardLayout();
        ownBundle = perch::test::BundleTree::bundleAt(agentPath);
        perch::test::useDataSources();
        perch::test::unplugScanner();
    }

    // A controller after its start-up, on a fresh state that state then names, polling every
    // kTestPollInterval.
    std::unique_ptr<PerchAppCntlr> startController() {
        state = std::make_shared<perch::AgentState>();
        auto controller = std::make_unique<PerchAppCntlr>(ownBundle, state);
        ButtonWatcherTimings timings;
        timings.pollInterval = kTestPollInterval;
        controller->watcher().setTimings(timings);
        EXPECT_EQ(controller->init(), controller.get());
        return controller;
    }

    // Runs the event loop until count more of controller's timer ticks have passed.
    static bool waitForTicks(const PerchAppCntlr& controller, std::uint64_t count) {
        const std::uint64_t until = controller.watcher().ticks() + count;
        return perch::test::waitFor([&] { return controller.watcher().ticks() >= until; });
    }

    static constexpr std::chrono::milliseconds kTestPollInterval{50};

    // The controller's polling timer; nullptr while it does not poll.
    static const QTimer* pollingTimer(const PerchAppCntlr& controller) {
        return controller.findChild<QTimer*>(perch::agent::ButtonWatcher::kTimerName);
    }

    std::shared_ptr<perch::AgentState> state;
    perch::test::BundleTree tree;
    perch::test::MainAppLog log;
    perch::Application app;
    QString agentPath;
    std::optional<perch::Bundle> ownBundle;
};
