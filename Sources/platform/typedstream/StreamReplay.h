#pragma once

#include "platform/typedstream/ObjectMapper.h"
#include "platform/typedstream/TypedStreamGraph.h"

#include <cstddef>

namespace perch::typedstream {

// Reports one object of a stream already read to a mapper, as the parser reports a stream whose
// only group holds that object: every shared string, class and C string first, then the object with
// every object it reaches, each in full at its first use and by reference after. Stops descending
// once the mapper has failed. entry must be an index of stream.entries that holds an ObjectEntry.
void replayObject(const Stream& stream, std::size_t entry, ObjectMapper& mapper);

} // namespace perch::typedstream
