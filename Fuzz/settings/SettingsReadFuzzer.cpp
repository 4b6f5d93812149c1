// The agent's settings read on arbitrary bytes as the preferences file: property list, settings
// archive, record fields and job records, as the agent takes them; an answer or nothing, never a
// crash, a hang or an unbounded allocation.
#include "platform/core/PropertyList.h"
#include "settings/JobRecord.h"
#include "settings/SettingsRecord.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto preferences = perch::plist::parse(data, size);
    const perch::Bytes* archive =
        preferences ? perch::menu::settingsArchive(*preferences) : nullptr;
    const auto record = archive ? perch::menu::decodeDataToDict(*archive) : std::nullopt;
    if (!record)
        return 0;
    (void)perch::menu::readSettingsRecord(*record);
    if (const perch::Value* jobs = perch::menu::jobList(*record))
        (void)perch::menu::readJobRecords(*jobs);
    return 0;
}
