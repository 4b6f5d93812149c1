#pragma once

#include "AlertCloser.h"
#include "Application.h"
#include "BundleTree.h"
#include "ControllerAccess.h"
#include "MainAppLog.h"
#include "PerchAppCntlr.h"
#include "PerchApp_Utility.h"
#include "Scanner.h"
#include "StatusItem.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

// A staged PerchScan.app holding the agent, made the running program's main bundle; the
// simulated data source in reach, unplugged; a fresh main-application log.
class AgentTest : public ::testing::Test {
protected:
    void SetUp() override {
        agentPath = tree.makeStandardLayout();
        tree.makeMain(agentPath);
        perch::test::useDataSources();
        perch::test::unplugScanner();
    }

    // A controller after its start-up.
    std::unique_ptr<PerchAppCntlr> startController() {
        auto controller = std::make_unique<PerchAppCntlr>();
        EXPECT_EQ(controller->init(), controller.get());
        return controller;
    }

    using Access = PerchAppCntlrTestAccess;

    perch::test::BundleTree tree;
    perch::test::MainAppLog log;
    perch::Application app;
    QString agentPath;
};
