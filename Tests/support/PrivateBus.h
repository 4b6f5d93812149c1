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

// A private session bus and a private bus standing in for the system bus, exported to this
// process's environment (DBUS_SESSION_BUS_ADDRESS, DBUS_SYSTEM_BUS_ADDRESS) so that it and every
// program it starts use them. Both daemons are this process's children and end with this object.
class PrivateBuses {
public:
    PrivateBuses();

    // False when either daemon could not be started.
    bool started() const { return !mSession.address().isEmpty() && !mSystem.address().isEmpty(); }

private:
    PrivateBus mSession;
    PrivateBus mSystem;
};

} // namespace perch::test
