#pragma once

#include "platform/typedstream/TypedStreamGraph.h"
#include "platform/typedstream/TypedStreamLimits.h"
#include "platform/typedstream/TypedStreamResult.h"

#include <cstddef>
#include <cstdint>

namespace perch::typedstream {

// Reads a whole typedstream, either byte order, into its generic content: every top-level group
// up to the last byte, every object of any class (cycles and back references kept as indices).
// Refuses truncated or malformed data, and anything past the limits, with an error.
Result<Stream> readStream(const std::uint8_t* data, std::size_t size, const Limits& limits = {});

} // namespace perch::typedstream
