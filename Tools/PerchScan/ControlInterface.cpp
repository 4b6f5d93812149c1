/*
 * Puts a few of the program's actions on D-Bus. The slots keep no state of their own: they hand
 * each call to AgentEvents or DataReplyDelay, both held by reference.
 */
#include "ControlInterface.h"

#include "AgentEvents.h"
#include "DataReplyDelay.h"

#include <QDBusConnection>
#include <QTimer>

ControlInterface::ControlInterface(AgentEvents& agentEvents, DataReplyDelay& dataReplyDelay,
                                   QObject* parent)
    : QObject(parent), mAgentEvents(agentEvents), mDataReplyDelay(dataReplyDelay) {}

bool ControlInterface::exportOn(QDBusConnection& bus) {
    // Slots without Q_SCRIPTABLE stay off the bus, even public ones.
    return bus.registerObject(QLatin1String(kObjectPath), this,
                              QDBusConnection::ExportScriptableSlots);
}

int ControlInterface::SendWatchSwitch(int value) { return mAgentEvents.sendWatchSwitch(value); }

int ControlInterface::SendConnect(int button, int launchRequest) {
    return mAgentEvents.sendConnect(button, launchRequest);
}

void ControlInterface::QueryStatus() {
    // The zero timer runs the query from the event loop, after this slot has returned.
    QTimer::singleShot(0, this, [this] { mAgentEvents.queryStatus(); });
}

void ControlInterface::SetDataReplyDelay(int ms) { mDataReplyDelay.setDelayMs(ms); }
