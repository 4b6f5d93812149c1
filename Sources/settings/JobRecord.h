#pragma once

#include "platform/core/Value.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace perch::settings {

// The job number of the first-scan job.
inline constexpr std::int32_t kFirstScanJobNumber = -1;
// A job item's tag is this plus its job number.
inline constexpr std::int64_t kJobTagBase = 1000;

// One job entry of the settings record, as the menu uses it.
struct JobRecord {
    std::int32_t number = 0;
    std::optional<QString> title;
    std::int32_t funcType = -1;
    std::optional<QString> iconPath;
    std::int32_t btnState = -1;

    bool isFirstScan() const { return number == kFirstScanJobNumber; }

    bool operator==(const JobRecord&) const = default;
};

// The job records of a job list, one per entry that is a dictionary, in array order.
//
// The number, function type and button state are running values: each starts at the value that
// JobRecord gives it (0, -1, -1), an entry that has the key (as a number or boolean) sets it, and
// an entry without it takes the value it holds. The title and icon path are read per entry; a
// value that is not a string counts as absent. A value of the wrong type counts as absent.
// Entries that are not dictionaries are skipped and leave the running values alone. Anything but
// an array gives no records.
std::vector<JobRecord> readJobRecords(const Value& array);

} // namespace perch::settings
