#include "MainAppEvents.h"

#include "DataReplyDelay.h"
#include "EventText.h"
#include "PreferencesFile.h"
#include "ScanLog.h"
#include "platform/appleevents/AppleEventManager.h"

#include <QCoreApplication>

namespace {
namespace ae = perch::ae;
using perch::AppleEvent;
} // namespace

MainAppEvents::MainAppEvents(perch::AppleEventManager& manager, const ScanLog& log,
                             DataReplyDelay& dataReplyDelay)
    : mLog(log), mDataReplyDelay(dataReplyDelay) {
    // Taking note is all that the reference application does with these.
    const auto logOnly = [this](const AppleEvent& event, AppleEvent&) { logEvent(event); };
    for (const perch::AEEventID eventID :
         {ae::kConnect, ae::kVersionInfo, ae::kActivateWindow, ae::kScan})
        manager.setEventHandler(ae::kClassPerch, eventID, logOnly);
    manager.setEventHandler(
        ae::kClassPerch, ae::kData,
        [this](const AppleEvent& event, AppleEvent& reply) { handleData(event, reply); });
    manager.setEventHandler(ae::kCoreEventClass, ae::kQuitApplication,
                            [this](const AppleEvent& event, AppleEvent&) { handleQuit(event); });
}

void MainAppEvents::logEvent(const AppleEvent& event) const {
    mLog.append(QStringLiteral("event ") + eventText(event));
}

// The agent reads the preferences file as soon as this reply reaches it: whatever the menu is to
// show must be written before the reply.
void MainAppEvents::handleData(const AppleEvent& event, AppleEvent& reply) {
    logEvent(event);
    mDataReplyDelay.waitUntilDue();
    writeDescribedPreferences(QCoreApplication::arguments(), perch::Bundle::main());
    reply.setParamDescriptor(ae::kReturn, perch::AEDesc::withInt32(ae::kNoErr));
}

void MainAppEvents::handleQuit(const AppleEvent& event) {
    logEvent(event);
    QCoreApplication::quit();
}
