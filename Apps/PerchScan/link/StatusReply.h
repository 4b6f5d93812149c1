#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// The status reply's data as the main application reads them: a property list holding a
// dictionary with the integers "BEXCom_LaunchType" and "BEXCom_DataForScan".
struct StatusReply {
    std::int64_t launchType = 0;
    std::int64_t data = 0;
};

// nullopt when bytes hold no property list, or its top level lacks either integer.
std::optional<StatusReply> readStatusReply(const void* bytes, std::size_t size);
