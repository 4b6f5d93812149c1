/*
 * Plays logind's bus object on a private connection. The constructor connects, registers the
 * object and then claims the service name; the first step to fail leaves its reason in mError,
 * which is what isActive tests. The emit methods raise Qt signals that an adaptor relays to the
 * bus.
 */
#include "FakeLogind.h"

#include "LogindAdaptors.h"

#include <QAtomicInteger>
#include <QDBusError>

namespace perch::test {
namespace {

// Each instance gets a connection of its own, apart from the process's shared system bus
// connection, so that a test's listener in the same process is a separate bus client.
QString nextConnectionName() {
    // Qt hands back the existing connection when a name is used again, so each instance needs a
    // new number: perch-fake-logind-0, then -1.
    static QAtomicInteger<int> counter;
    return QStringLiteral("perch-fake-logind-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

FakeLogind::FakeLogind(QObject* parent)
    : QObject(parent), mConnectionName(nextConnectionName()),
      mConnection(QDBusConnection::connectToBus(QDBusConnection::SystemBus, mConnectionName)) {
    // The adaptors are children of this object, which deletes them. They are made before
    // registerObject so that both interfaces are there from the start.
    new LogindManagerAdaptor(this);
    new FakeLogindControlAdaptor(this);
    if (!mConnection.isConnected()) {
        mError = QStringLiteral("cannot connect to the system bus: %1")
                     .arg(mConnection.lastError().message());
        return;
    }
    if (!mConnection.registerObject(QString::fromLatin1(kObjectPath), this)) {
        mError = QStringLiteral("cannot serve %1").arg(QString::fromLatin1(kObjectPath));
        return;
    }
    // The name comes last: a client that sees it appear finds the object already served.
    if (!mConnection.registerService(QString::fromLatin1(kServiceName))) {
        mError = QStringLiteral("cannot own %1: %2")
                     .arg(QString::fromLatin1(kServiceName), mConnection.lastError().message());
        mConnection.unregisterObject(QString::fromLatin1(kObjectPath));
    }
}

FakeLogind::~FakeLogind() {
    // After a failure there is no name to give up and no object left registered, only the
    // connection to drop.
    if (isActive()) {
        mConnection.unregisterService(QString::fromLatin1(kServiceName));
        mConnection.unregisterObject(QString::fromLatin1(kObjectPath));
    }
    QDBusConnection::disconnectFromBus(mConnectionName);
}

void FakeLogind::emitPrepareForSleep(bool start) { emit prepareForSleep(start); }

void FakeLogind::emitPrepareForShutdown(bool start) { emit prepareForShutdown(start); }

} // namespace perch::test
