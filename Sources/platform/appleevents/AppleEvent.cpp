/*
 * Builds and reads the in-memory form of events: typed descriptors and the keyword list that holds
 * them. Integers are copied to and from raw bytes in host order, and int32Param() goes through
 * paramDescriptor() and int32Value() so that each failure on the way ends as 0.
 */
#include "platform/appleevents/AppleEvent.h"

#include <cstring>

namespace perch {

std::string fourCharCodeText(FourCharCode code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<char>((code >> shift) & 0xff);
        // A byte of 0x80 or more fails one of the two tests whether char is signed (negative) or
        // unsigned (above 0x7e).
        text += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    return text;
}

AEDesc AEDesc::withInt16(std::int16_t v) {
    AEDesc desc{ae::kTypeSInt16, Bytes(sizeof v)};
    std::memcpy(desc.data.data(), &v, sizeof v);
    return desc;
}

AEDesc AEDesc::withInt32(std::int32_t v) {
    AEDesc desc{ae::kTypeSInt32, Bytes(sizeof v)};
    std::memcpy(desc.data.data(), &v, sizeof v);
    return desc;
}

std::optional<std::int32_t> AEDesc::int32Value() const {
    if (descriptorType == ae::kTypeSInt32 && data.size() == sizeof(std::int32_t)) {
        std::int32_t v;
        std::memcpy(&v, data.data(), sizeof v);
        return v;
    }
    // The short value is widened with its sign: the bytes of -2 come back as -2, not 65534.
    if (descriptorType == ae::kTypeSInt16 && data.size() == sizeof(std::int16_t)) {
        std::int16_t v;
        std::memcpy(&v, data.data(), sizeof v);
        return v;
    }
    return std::nullopt;
}

void AppleEvent::setParamDescriptor(AEKeyword keyword, AEDesc desc) {
    for (auto& [k, d] : mParameters) {
        if (k == keyword) {
            d = std::move(desc);
            return;
        }
    }
    mParameters.emplace_back(keyword, std::move(desc));
}

const AEDesc* AppleEvent::paramDescriptor(AEKeyword keyword) const {
    for (const auto& [k, d] : mParameters)
        if (k == keyword)
            return &d;
    return nullptr;
}

std::int32_t AppleEvent::int32Param(AEKeyword keyword) const {
    const AEDesc* desc = paramDescriptor(keyword);
    return desc ? desc->int32Value().value_or(0) : 0;
}

} // namespace perch
