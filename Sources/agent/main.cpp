#include "agent/MainInterface.h"
#include "agent/PerchApp_Utility.h"
#include "platform/system/Application.h"

int main(int argc, char** argv) {
    // Another copy of the agent, or of the main application, runs from elsewhere: stand aside.
    if (PerchApp_Utility::forRunningProgram().isAppLaunched())
        return 0;
    return perch::Application::run(argc, argv, loadMainInterface);
}
