#pragma once

#include <QProcess>
#include <QString>

namespace perch::test {

// A dbus-daemon of our own, with the session bus configuration, for the length of a test run.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // The bus's address; empty when the daemon could not be started.
    const QString& address() const { return mAddress; }

private:
    QProcess mDaemon;
    QString mAddress;
};

} // namespace perch::test
