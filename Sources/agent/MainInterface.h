#pragma once

namespace perch {
class Application;
}

// Loads the agent's interface: creates the controller and the version panel, connects them, makes
// the controller the application's delegate and wakes it, and exports the diagnostics interface.
void loadMainInterface(perch::Application& application);
