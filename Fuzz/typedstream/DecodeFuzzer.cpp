// The typedstream decoder on arbitrary bytes: a value or an error, never a crash or a hang.
#include "platform/typedstream/TypedStreamDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const perch::typedstream::Result<perch::Value> value = perch::typedstream::decode(data, size);
    if (!value)
        (void)value.error().message();
    return 0;
}
