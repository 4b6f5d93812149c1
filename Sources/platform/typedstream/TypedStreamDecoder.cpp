/*
 * Turns typedstream data into a value tree: decode checks the input size and passes the bytes to
 * mapFirstObject, while objectValue replays one object of a stream already read into an
 * ObjectMapper.
 */
#include "platform/typedstream/TypedStreamDecoder.h"

#include "platform/typedstream/ObjectMapper.h"
#include "platform/typedstream/StreamReplay.h"

namespace perch::typedstream {

Result<Value> objectValue(const Stream& stream, std::size_t entry, const Limits& limits) {
    // The bounds test guards the index in the second test, so it must stay first.
    if (entry >= stream.entries.size() ||
        !std::holds_alternative<ObjectEntry>(stream.entries[entry]))
        return Error{ErrorCode::WrongReferenceKind, 0};
    ObjectMapper mapper(limits);
    replayObject(stream, entry, mapper);
    return mapper.result(0);
}

// One pass: the parser reports straight to the mapper, no generic content is built.
Result<Value> decode(const std::uint8_t* data, std::size_t size, const Limits& limits) {
    if (size > limits.maxInputSize)
        return Error{ErrorCode::InputTooLarge, 0};
    return mapFirstObject(data, size, limits);
}

Result<Value> decode(const Bytes& data, const Limits& limits) {
    return decode(data.data(), data.size(), limits);
}

} // namespace perch::typedstream
