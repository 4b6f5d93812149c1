/*
 * Registers one handler per event class and ID on the manager, each a lambda that reaches this
 * object's log and requests through the captured this. An incoming event is logged first, its
 * parameters are then read, and the matching AgentRequests method runs inside the handler. Only
 * the settings event puts anything in its reply; the other handlers leave theirs untouched.
 */
#include "PerchScan/link/MainAppEvents.h"

#include "PerchScan/link/AgentRequests.h"
#include "PerchScan/link/EventText.h"
#include "PerchScan/link/ScanLog.h"
#include "platform/appleevents/AppleEventManager.h"

namespace {
namespace ae = perch::ae;
using perch::AppleEvent;
} // namespace

MainAppEvents::MainAppEvents(perch::AppleEventManager& manager, const ScanLog& log,
                             AgentRequests& requests)
    : mLog(log), mRequests(requests) {
    manager.setEventHandler(
        ae::kClassPerch, ae::kConnect, [this](const AppleEvent& event, AppleEvent&) {
            // Logging comes before the request here and in the handlers below, so the event is on
            // record even if the request takes long or does not return.
            logEvent(event);
            // The connection status stays signed because -1 has a meaning there, while the button
            // status is passed on unsigned: a parameter of -1 would arrive as 4294967295.
            mRequests.scannerChanged(
                event.int32Param(ae::kParam),
                static_cast<std::uint32_t>(event.int32Param(ae::kButtonStatus)));
        });
    manager.setEventHandler(
        ae::kClassPerch, ae::kData, [this](const AppleEvent& event, AppleEvent& reply) {
            logEvent(event);
            // The agent reads the preferences file as soon as this reply
            // reaches it.
            mRequests.writeSettingsOut();
            // Set only after writeSettingsOut has returned, so the reply cannot announce a file
            // that is still being written.
            reply.setParamDescriptor(ae::kReturn, perch::AEDesc::withInt32(ae::kNoErr));
        });
    manager.setEventHandler(ae::kClassPerch, ae::kVersionInfo,
                            [this](const AppleEvent& event, AppleEvent&) {
                                logEvent(event);
                                mRequests.showVersion();
                            });
    manager.setEventHandler(ae::kClassPerch, ae::kActivateWindow,
                            [this](const AppleEvent& event, AppleEvent&) {
                                logEvent(event);
                                mRequests.showWindow();
                            });
    manager.setEventHandler(ae::kClassPerch, ae::kScan,
                            [this](const AppleEvent& event, AppleEvent&) {
                                logEvent(event);
                                mRequests.runJob(event.int32Param(ae::kParam));
                            });
    manager.setEventHandler(ae::kCoreEventClass, ae::kQuitApplication,
                            [this](const AppleEvent& event, AppleEvent&) {
                                logEvent(event);
                                mRequests.quit();
                            });
}

void MainAppEvents::logEvent(const AppleEvent& event) const {
    mLog.append(QStringLiteral("event ") + eventText(event));
}
