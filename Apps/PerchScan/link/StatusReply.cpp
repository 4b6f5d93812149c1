/*
 * Parses the status reply's property list and picks two integers out of its top-level dictionary,
 * giving a result only when both are there.
 */
#include "PerchScan/link/StatusReply.h"

#include "platform/core/PropertyList.h"

#include <string_view>

namespace {

// The integer under key in the status reply's dictionary.
std::optional<std::int64_t> integerEntry(const perch::Value& dictionary, std::string_view key) {
    // A missing key and a value that is not an integer both end as nullopt, so readStatusReply
    // need not tell them apart.
    const perch::Value* entry = dictionary.find(key);
    const perch::Integer* integer = entry ? entry->asInteger() : nullptr;
    return integer ? std::optional(integer->value) : std::nullopt;
}

} // namespace

std::optional<StatusReply> readStatusReply(const void* bytes, std::size_t size) {
    const auto dictionary = perch::plist::parse(bytes, size);
    const auto launchType =
        dictionary ? integerEntry(*dictionary, "BEXCom_LaunchType") : std::nullopt;
    const auto data = dictionary ? integerEntry(*dictionary, "BEXCom_DataForScan") : std::nullopt;
    if (!launchType || !data)
        return std::nullopt;
    return StatusReply{*launchType, *data};
}
