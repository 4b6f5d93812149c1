// A client of the agent's events for the tests, in no bundle. AGENT is the agent's bundle
// identifier.
//
//   perch-link-client AGENT flood COUNT BURST
//       sends COUNT connect events 'thZB'/'Cnct' to the agent with no reply expected, 'PmSt'
//       counting from 1 and 'PmLa' 0; after every BURST of them (and at the end) it sends a
//       status query and waits for the reply. Prints the last reply's launch type and data as
//       "TYPE DATA"; exit status 0 when every query was answered.
//   perch-link-client AGENT query-and-stay [no-reply]
//       sends a status query as a main application does at its start, prints the answer
//       "TYPE DATA" and stays until it is ended (exit status 1 when no answer came). With
//       no-reply, it sends the query without asking for a reply, prints "sent" and stays.
#include "EventProgram.h"
#include "platform/core/PropertyList.h"

#include <unistd.h>

#include <cstdio>
#include <optional>

namespace {

using namespace perch;

// The status query's answer as "TYPE DATA"; nullopt when it did not come.
std::optional<QByteArray> queryStatus(AppleEventManager& manager, const AEDesc& agent) {
    AppleEvent reply;
    if (manager.sendMessage(AppleEvent(ae::kClassControl, ae::kCheckStatus), agent,
                            ae::kAEWaitReply | ae::kAECanInteract, ae::kAEDefaultTimeout,
                            &reply) != ae::kNoErr)
        return std::nullopt;
    const AEDesc* status = reply.paramDescriptor(ae::kReturn);
    const auto dictionary =
        status ? plist::parse(status->data.data(), status->data.size()) : std::nullopt;
    const Value* launchType = dictionary ? dictionary->find("BEXCom_LaunchType") : nullptr;
    const Value* data = dictionary ? dictionary->find("BEXCom_DataForScan") : nullptr;
    if (!launchType || !data)
        return std::nullopt;
    return QByteArray::number(launchType->toInt64()) + ' ' + QByteArray::number(data->toInt64());
}

int flood(AppleEventManager& manager, const AEDesc& agent, int count, int burst) {
    std::optional<QByteArray> answer;
    for (int i = 1; i <= count; ++i) {
        AppleEvent event(ae::kClassPerch, ae::kConnect);
        event.setParamDescriptor(ae::kButtonStatus, AEDesc::withInt32(i));
        event.setParamDescriptor(ae::kAppStatus, AEDesc::withInt32(0));
        if (manager.sendMessage(event, agent, ae::kAECanInteract, ae::kAEDefaultTimeout, nullptr) !=
            ae::kNoErr)
            return 1;
        if (i % burst == 0 || i == count) {
            answer = queryStatus(manager, agent);
            if (!answer) {
                std::fprintf(stderr, "no answer to the status query after %d events\n", i);
                return 1;
            }
        }
    }
    std::printf("%s\n", answer ? answer->constData() : "");
    return 0;
}

int queryAndStay(AppleEventManager& manager, const AEDesc& agent, bool waitForReply) {
    std::optional<QByteArray> answer;
    if (waitForReply)
        answer = queryStatus(manager, agent);
    else if (manager.sendMessage(AppleEvent(ae::kClassControl, ae::kCheckStatus), agent,
                                 ae::kAECanInteract, ae::kAEDefaultTimeout, nullptr) == ae::kNoErr)
        answer = "sent";
    if (!answer)
        return 1;
    std::printf("%s\n", answer->constData());
    std::fflush(stdout);
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char** argv) {
    return perch::test::runEventProgram(
        argc, argv, [](AppleEventManager& manager, QStringList arguments) {
            const AEDesc agent = test::bundleTarget(
                arguments.isEmpty() ? std::string() : arguments.takeFirst().toStdString());
            const int count = arguments.value(1).toInt();
            const int burst = arguments.value(2).toInt();
            if (arguments.size() == 3 && arguments[0] == u"flood" && count > 0 && burst > 0)
                return flood(manager, agent, count, burst);
            if (!arguments.isEmpty() && arguments[0] == u"query-and-stay" &&
                (arguments.size() == 1 || (arguments.size() == 2 && arguments[1] == u"no-reply")))
                return queryAndStay(manager, agent, arguments.size() == 1);
            std::fprintf(stderr, "usage: perch-link-client AGENT flood COUNT BURST | "
                                 "perch-link-client AGENT query-and-stay [no-reply]\n");
            return 2;
        });
}
