#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace perch::test {

// A stand-in for logind, for tests and the demo. On a connection of its own to the system bus
// (the one DBUS_SYSTEM_BUS_ADDRESS names, when set) it owns org.freedesktop.login1 and serves
// /org/freedesktop/login1 with:
//   org.freedesktop.login1.Manager  the signals PrepareForSleep(b) and PrepareForShutdown(b);
//   org.perch.FakeLogind1           EmitPrepareForSleep(b) and EmitPrepareForShutdown(b), which
//                                   make it emit those signals, for clients such as gdbus.
class FakeLogind : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kServiceName = "org.freedesktop.login1";
    static constexpr const char* kObjectPath = "/org/freedesktop/login1";
    static constexpr const char* kManagerInterface = "org.freedesktop.login1.Manager";
    static constexpr const char* kControlInterface = "org.perch.FakeLogind1";

    explicit FakeLogind(QObject* parent = nullptr);
    ~FakeLogind() override;
    FakeLogind(const FakeLogind&) = delete;
    FakeLogind& operator=(const FakeLogind&) = delete;

    // True when it owns the name and serves the object.
    bool isActive() const { return mError.isEmpty(); }
    // Why it is not active; empty when it is.
    const QString& errorMessage() const { return mError; }

    void emitPrepareForSleep(bool start);
    void emitPrepareForShutdown(bool start);

signals:
    // Relayed to the bus by the Manager interface's adaptor.
    void prepareForSleep(bool start);
    void prepareForShutdown(bool start);

private:
    QString mConnectionName;
    QDBusConnection mConnection;
    QString mError;
};

} // namespace perch::test
