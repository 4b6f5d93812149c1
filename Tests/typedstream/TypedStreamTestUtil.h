#pragma once

#include "platform/core/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace perch::typedstream::test {

// Bytes written as hex pairs and quoted ASCII, as the format notes annotate them:
// hex(R"(84 84 08 "NSString" 01)").
Bytes hex(std::string_view text);

// The little-endian header (streamer 4, "streamtyped", system 1000) followed by hex(body).
Bytes stream(std::string_view body);

// One real archive from the shared samples folder (e.g. "macos-2026/NSArray"); nothing when the
// folder is absent.
std::optional<Bytes> sample(const std::string& relativePath);
bool haveSamples();

// The value as text with every number's type letter ('Q' numbers unsigned):
// {"k": [1q, 0.5d, <01ff>, null, true]}.
std::string render(const Value& value);

} // namespace perch::typedstream::test
