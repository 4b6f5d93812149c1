/*
 * Ties FakeLogind to its two D-Bus interfaces, one for each direction. Control calls come in and
 * end in its emit methods; the signals these raise go out through the Manager adaptor.
 */
#include "LogindAdaptors.h"

#include "FakeLogind.h"

namespace perch::test {

LogindManagerAdaptor::LogindManagerAdaptor(FakeLogind* logind) : QDBusAbstractAdaptor(logind) {
    // Qt D-Bus sends an adaptor's signals to the bus, so linking signal to signal is the whole
    // relay.
    connect(logind, &FakeLogind::prepareForSleep, this, &LogindManagerAdaptor::PrepareForSleep);
    connect(logind, &FakeLogind::prepareForShutdown, this,
            &LogindManagerAdaptor::PrepareForShutdown);
}

FakeLogindControlAdaptor::FakeLogindControlAdaptor(FakeLogind* logind)
    : QDBusAbstractAdaptor(logind), mLogind(logind) {}

void FakeLogindControlAdaptor::EmitPrepareForSleep(bool start) {
    mLogind->emitPrepareForSleep(start);
}

void FakeLogindControlAdaptor::EmitPrepareForShutdown(bool start) {
    mLogind->emitPrepareForShutdown(start);
}

} // namespace perch::test
