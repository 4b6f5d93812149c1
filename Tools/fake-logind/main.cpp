// perch-fake-logind: owns org.freedesktop.login1 on the system bus that DBUS_SYSTEM_BUS_ADDRESS
// names, until it is killed, and emits logind's power signals when asked, e.g.
//   gdbus call --system -d org.freedesktop.login1 -o /org/freedesktop/login1
//              -m org.perch.FakeLogind1.EmitPrepareForSleep true
#include "FakeLogind.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (QCoreApplication::arguments().size() > 1) {
        std::fprintf(stderr, "usage: perch-fake-logind\n"
                             "Owns org.freedesktop.login1 on $DBUS_SYSTEM_BUS_ADDRESS; call\n"
                             "org.perch.FakeLogind1.EmitPrepareForSleep(b) or\n"
                             "EmitPrepareForShutdown(b) on /org/freedesktop/login1.\n");
        return 2;
    }
    const perch::test::FakeLogind logind;
    if (!logind.isActive()) {
        std::fprintf(stderr, "perch-fake-logind: %s\n", qPrintable(logind.errorMessage()));
        return 1;
    }
    return QCoreApplication::exec();
}
