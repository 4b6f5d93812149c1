#include "PrivateBus.h"

#include "ChildProcess.h"

namespace perch::test {

PrivateBus::PrivateBus() {
    mDaemon.setProgram(QStringLiteral("dbus-daemon"));
    mDaemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                          QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    mDaemon.start();
    if (!mDaemon.waitForStarted(5000))
        return;
    while (mAddress.isEmpty() && mDaemon.waitForReadyRead(5000))
        if (mDaemon.canReadLine())
            mAddress = QString::fromUtf8(mDaemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus() { endChild(mDaemon); }

} // namespace perch::test
