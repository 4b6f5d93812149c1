#pragma once

#include <QDBusAbstractAdaptor>

namespace perch::test {

class FakeLogind;

// org.freedesktop.login1.Manager, reduced to the power signals.
class LogindManagerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit LogindManagerAdaptor(FakeLogind* logind);

signals:
    void PrepareForSleep(bool start);
    void PrepareForShutdown(bool start);
};

// org.perch.FakeLogind1: lets any bus client make the stand-in emit its signals.
class FakeLogindControlAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.perch.FakeLogind1")
public:
    explicit FakeLogindControlAdaptor(FakeLogind* logind);

public slots:
    void EmitPrepareForSleep(bool start);
    void EmitPrepareForShutdown(bool start);

private:
    FakeLogind* mLogind;
};

} // namespace perch::test
