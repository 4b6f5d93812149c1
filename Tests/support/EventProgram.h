#pragma once

#include "platform/appleevents/AppleEvent.h"
#include "platform/appleevents/AppleEventManager.h"

#include <QStringList>

#include <functional>
#include <string_view>

// For the helper programs that the event tests start, and for the tests that speak to them.
namespace perch::test {

// The address of the application whose bundle identifier is identifier.
AEDesc bundleTarget(std::string_view identifier);

// What a helper program does with this process's event manager and its arguments (the program's
// name left out); answers the exit status.
using EventCommand = std::function<int(AppleEventManager& manager, const QStringList& arguments)>;

// The main of a helper program: a QCoreApplication, then command. Exit status 3 when the event
// manager cannot be had (no session bus).
int runEventProgram(int argc, char** argv, const EventCommand& command);

} // namespace perch::test
