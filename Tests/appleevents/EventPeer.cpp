// The other process of the event tests, in a bundle of its own whose identifier needs escaping.
//
//   perch-event-peer serve
//       owns its bundle's name, prints "ready" and answers events until 'aevt'/'quit':
//       'test'/'echo' replies with the event's parameters, in their order;
//       'test'/'back' first sends 'test'/'note' (no reply) to the bundle identifier in its
//       'bund' parameter, then replies.
//   perch-event-peer flood BUNDLE-ID COUNT
//       sends COUNT 'test'/'flod' events with no reply, then waits for the reply to
//       'test'/'done' and prints its 'Rtrn' value; exit status 0 when that reply came.
#include "EventProgram.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>

namespace {

using namespace perch;
using perch::test::bundleTarget;

constexpr AEEventClass kTestClass = fourCharCode("test");

int serve(AppleEventManager& manager) {
    manager.setEventHandler(kTestClass, fourCharCode("echo"),
                            [](const AppleEvent& event, AppleEvent& reply) {
                                for (const auto& [keyword, desc] : event.parameters())
                                    reply.setParamDescriptor(keyword, desc);
                            });
    manager.setEventHandler(
        kTestClass, fourCharCode("back"), [&manager](const AppleEvent& event, AppleEvent&) {
            if (const AEDesc* target = event.paramDescriptor(ae::kTypeBundleID))
                manager.sendMessage(AppleEvent(kTestClass, fourCharCode("note")), *target,
                                    ae::kAECanInteract, ae::kAEDefaultTimeout, nullptr);
        });
    manager.setEventHandler(ae::kCoreEventClass, ae::kQuitApplication,
                            [](const AppleEvent&, AppleEvent&) { QCoreApplication::quit(); });
    std::printf("ready %s\n", qPrintable(manager.ownedBusName()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

int flood(AppleEventManager& manager, const std::string& identifier, int count) {
    const AEDesc target = bundleTarget(identifier);
    for (int i = 0; i < count; ++i) {
        AppleEvent event(kTestClass, fourCharCode("flod"));
        event.setParamDescriptor(ae::kParam, AEDesc::withInt32(i));
        if (manager.sendMessage(event, target, ae::kAECanInteract, ae::kAEDefaultTimeout,
                                nullptr) != ae::kNoErr)
            return 1;
    }
    AppleEvent reply;
    const std::int32_t status =
        manager.sendMessage(AppleEvent(kTestClass, fourCharCode("done")), target,
                            ae::kAEWaitReply | ae::kAECanInteract, ae::kAEDefaultTimeout, &reply);
    std::printf("%d\n", reply.int32Param(ae::kReturn));
    return status == ae::kNoErr ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    return perch::test::runEventProgram(
        argc, argv, [](AppleEventManager& manager, const QStringList& arguments) {
            if (arguments == QStringList{QStringLiteral("serve")})
                return serve(manager);
            if (arguments.size() == 3 && arguments[0] == u"flood")
                return flood(manager, arguments[1].toStdString(), arguments[2].toInt());
            std::fprintf(stderr, "usage: perch-event-peer serve | flood BUNDLE-ID COUNT\n");
            return 2;
        });
}
