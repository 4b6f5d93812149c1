/*
 * Turns the device's reading and the remembered job into a launch type with its matching data,
 * then encodes the pair as bytes for the status reply.
 */
#include "link/LaunchStatus.h"

#include "PerchDataSource.h"
#include "platform/core/PropertyList.h"

namespace {
constexpr std::int64_t kLaunchedByButton = 2;
constexpr std::int64_t kLaunchedForJob = 1;
constexpr std::int64_t kLaunchedOtherwise = 0;
} // namespace

LaunchStatus launchStatusFor(std::uint32_t buttonStatus, std::int32_t connectStatus,
                             std::int32_t scanModeNum) {
    // The unsigned status is widened to 64 bits, so 0x80000000 stays the positive 2147483648.
    if (buttonStatus != PERCH_BUTTON_NONE)
        return {kLaunchedByButton,
                connectStatus == PERCH_CONNECTION_USABLE ? std::int64_t{buttonStatus} : 0};
    // Any nonzero number counts as a job, negative ones included.
    if (scanModeNum != 0)
        return {kLaunchedForJob, scanModeNum};
    return {kLaunchedOtherwise, connectStatus};
}

perch::Bytes statusReplyPropertyList(const LaunchStatus& status) {
    const perch::Value dictionary(perch::Dictionary{
        {"BEXCom_LaunchType", perch::Value::integer(status.launchType)},
        {"BEXCom_DataForScan", perch::Value::integer(status.dataForScan)},
    });
    const std::string xml = perch::plist::toXml(dictionary);
    return perch::Bytes(xml.begin(), xml.end());
}
