#pragma once

#include "platform/core/Value.h"

#include <cstdint>

// Why the main application was started, as the status query answers it.
struct LaunchStatus {
    // 2: a button press; 1: a job chosen in the menu; 0: neither.
    std::int64_t launchType = 0;
    // The button status (unsigned), the job number, or the connection status, by launch type.
    std::int64_t dataForScan = 0;

    bool operator==(const LaunchStatus&) const = default;
};

// The first rule that applies wins: a button press (its status, or 0 when the device is not
// usable as connected), then a remembered job (0 means none), then the connection status.
LaunchStatus launchStatusFor(std::uint32_t buttonStatus, std::int32_t connectStatus,
                             std::int32_t scanModeNum);

// The status reply's data: an XML property list holding one dictionary with the integers
// "BEXCom_LaunchType" and "BEXCom_DataForScan".
perch::Bytes statusReplyPropertyList(const LaunchStatus& status);
