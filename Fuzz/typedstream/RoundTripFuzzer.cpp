// Whatever the decoder accepts, the encoder writes so that it decodes to the same tree, and
// writing that tree again gives the same bytes.
#include "platform/typedstream/TypedStreamDecoder.h"
#include "platform/typedstream/TypedStreamEncoder.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

void require(bool condition) {
    if (!condition)
        __builtin_trap();
}

// NaN is not equal to itself, so trees holding one are compared by their bytes only.
bool holdsNaN(const perch::Value& value) {
    if (const perch::Real* real = value.asReal())
        return std::isnan(real->value);
    if (const perch::Array* array = value.asArray()) {
        for (const perch::Value& element : *array)
            if (holdsNaN(element))
                return true;
    }
    if (const perch::Dictionary* dict = value.asDictionary()) {
        for (const auto& entry : *dict)
            if (holdsNaN(entry.second))
                return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace perch::typedstream;
    const Result<perch::Value> first = decode(data, size);
    if (!first)
        return 0;
    const perch::Bytes written = encode(first.value());
    const Result<perch::Value> second = decode(written);
    require(second.ok());
    require(holdsNaN(first.value()) || second.value() == first.value());
    require(encode(second.value()) == written);
    return 0;
}
