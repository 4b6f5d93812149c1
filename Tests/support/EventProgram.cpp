/*
 * Gives a helper program's command this process's shared event manager, obtained only once a
 * QCoreApplication exists and used while that application is still alive.
 */
#include "EventProgram.h"

#include <QCoreApplication>

namespace perch::test {

AEDesc bundleTarget(std::string_view identifier) {
    return AEDesc{ae::kTypeBundleID, Bytes(identifier.begin(), identifier.end())};
}

int runEventProgram(int argc, char** argv, const EventCommand& command) {
    QCoreApplication app(argc, argv);
    AppleEventManager* manager = AppleEventManager::shared();
    if (!manager)
        return 3;
    return command(*manager, QCoreApplication::arguments().mid(1));
}

} // namespace perch::test
