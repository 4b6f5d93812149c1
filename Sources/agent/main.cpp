#include "agent/MainAppLocator.h"
#include "agent/MainInterface.h"
#include "agent/SingleInstanceCheck.h"
#include "platform/system/Application.h"

int main(int argc, char** argv) {
    // Another copy of the agent, or of the main application, runs from elsewhere: stand aside.
    const perch::agent::MainAppLocator locator = perch::agent::MainAppLocator::forRunningProgram();
    if (perch::agent::SingleInstanceCheck(locator).isAppLaunched())
        return 0;
    return perch::Application::run(argc, argv, loadMainInterface);
}
