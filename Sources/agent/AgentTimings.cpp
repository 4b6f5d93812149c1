/*
 * Builds the timing settings of the button watcher and the link from optional Info.plist
 * overrides. Each builder starts from the default-constructed timings and replaces a field only
 * when its key holds an acceptable value, so a bad entry never blocks the others.
 */
#include "agent/AgentTimings.h"

#include "agent/AgentLog.h"
#include "platform/core/Bundle.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

namespace {

// The milliseconds under key in agent's Info.plist; nullopt when the key is absent or its value
// is not a whole number greater than zero (logged).
std::optional<std::chrono::milliseconds> millisecondsFrom(const perch::Bundle* agent,
                                                          const char* key) {
    // A null agent counts as an absent key: the defaults stay and nothing is logged.
    const perch::Value* value = agent ? agent->objectForInfoDictionaryKey(key) : nullptr;
    if (!value)
        return std::nullopt;
    std::optional<std::int64_t> number;
    if (const perch::Integer* integer = value->asInteger()) {
        number = integer->value;
    } else if (const std::string* text = value->asString()) {
        std::int64_t parsed = 0;
        const char* end = text->data() + text->size();
        const auto [stop, error] = std::from_chars(text->data(), end, parsed);
        // The whole text must be consumed: "250" gives 250, but "250ms" stops at the 'm' and is
        // refused, as is an empty or overflowing number.
        if (error == std::errc() && stop == end)
            number = parsed;
    }
    // The upper bound is one day, 86,400,000 milliseconds, itself accepted.
    if (number && *number > 0 && *number <= 24 * 60 * 60 * 1000)
        return std::chrono::milliseconds(*number);
    qCWarning(lcTimings) << "the Info.plist key" << key
                         << "holds no whole number of milliseconds greater than zero; the shipped "
                            "value stays";
    return std::nullopt;
}

} // namespace

ButtonWatcherTimings buttonWatcherTimingsFrom(const perch::Bundle* agent) {
    ButtonWatcherTimings timings;
    if (const auto interval = millisecondsFrom(agent, "PerchPollInterval"))
        timings.pollInterval = *interval;
    if (const auto drain = millisecondsFrom(agent, "PerchDrainTime"))
        timings.drain = *drain;
    return timings;
}

LinkTimings linkTimingsFrom(const perch::Bundle* agent) {
    LinkTimings timings;
    // The key can only shorten this wait; a longer value leaves the default in force.
    if (const auto wait = millisecondsFrom(agent, "PerchLongestReplyWait"))
        timings.longestReplyWait = std::min(*wait, timings.longestReplyWait);
    return timings;
}
