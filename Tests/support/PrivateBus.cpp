/*
 * Starts a dbus-daemon and reads the bus address it prints on standard output; PrivateBuses pairs
 * two of them and points the environment at both or at neither.
 */
#include "PrivateBus.h"

#include "ChildProcess.h"

#include <cstdlib>

namespace perch::test {

PrivateBus::PrivateBus() {
    mDaemon.setProgram(QStringLiteral("dbus-daemon"));
    mDaemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                          QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    mDaemon.start();
    if (!mDaemon.waitForStarted(5000))
        return;
    // Output can arrive before its line is complete, so this waits again, up to 5 seconds each
    // time, until a whole line is there.
    while (mAddress.isEmpty() && mDaemon.waitForReadyRead(5000))
        if (mDaemon.canReadLine())
            mAddress = QString::fromUtf8(mDaemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus() { endChild(mDaemon); }

PrivateBuses::PrivateBuses() {
    if (!started())
        return;
    setenv("DBUS_SESSION_BUS_ADDRESS", mSession.address().toLocal8Bit().constData(), 1);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", mSystem.address().toLocal8Bit().constData(), 1);
}

} // namespace perch::test
