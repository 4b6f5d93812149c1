#pragma once

namespace perch {
class Application;
}

// Loads the agent's interface: creates the controller and the version panel, connects them, makes
// the controller the application's delegate and wakes it, and exports the diagnostics interface.
// Answers false, having made nothing, when another agent of the same bundle already owns the
// agent's bus name: this one stands aside.
bool loadMainInterface(perch::Application& application);
