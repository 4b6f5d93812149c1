#include "PrivateBus.h"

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

PrivateBus::~PrivateBus() {
    if (mDaemon.state() != QProcess::NotRunning) {
        mDaemon.terminate();
        if (!mDaemon.waitForFinished(3000))
            mDaemon.kill();
        mDaemon.waitForFinished(1000);
    }
}

} // namespace perch::test
