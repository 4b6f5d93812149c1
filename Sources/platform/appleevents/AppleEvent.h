#pragma once

#include "platform/core/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace perch {

// A four-character code: the first character in the most significant byte ('evCT' = 0x65764354).
using FourCharCode = std::uint32_t;
using DescType = FourCharCode;
using AEKeyword = FourCharCode;
using AEEventClass = FourCharCode;
using AEEventID = FourCharCode;

constexpr FourCharCode fourCharCode(const char (&code)[5]) {
    return (static_cast<FourCharCode>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<FourCharCode>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<FourCharCode>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<FourCharCode>(static_cast<unsigned char>(code[3]));
}

// The four characters of code, for messages; a byte outside printable ASCII shows as '?'.
std::string fourCharCodeText(FourCharCode code);

// The codes of the link, both directions.
namespace ae {
inline constexpr AEEventClass kClassPerch = fourCharCode("thZB");
inline constexpr AEEventClass kClassControl = fourCharCode("evCT");
inline constexpr AEEventClass kCoreEventClass = fourCharCode("aevt");

inline constexpr AEEventID kConnect = fourCharCode("Cnct");
inline constexpr AEEventID kData = fourCharCode("Data");
inline constexpr AEEventID kVersionInfo = fourCharCode("verI");
inline constexpr AEEventID kActivateWindow = fourCharCode("actW");
inline constexpr AEEventID kScan = fourCharCode("Scan");
inline constexpr AEEventID kQuitApplication = fourCharCode("quit");
inline constexpr AEEventID kCheckStatus = fourCharCode("CkSt");
inline constexpr AEEventID kWatchSwitch = fourCharCode("Timr");
// The identifier of reply events.
inline constexpr AEEventID kAnswer = fourCharCode("ansr");

inline constexpr AEKeyword kParam = fourCharCode("Parm");
inline constexpr AEKeyword kButtonStatus = fourCharCode("PmSt");
inline constexpr AEKeyword kAppStatus = fourCharCode("PmLa");
inline constexpr AEKeyword kReturn = fourCharCode("Rtrn");

inline constexpr DescType kTypeBundleID = fourCharCode("bund");
inline constexpr DescType kTypeSInt16 = fourCharCode("shor");
inline constexpr DescType kTypeSInt32 = fourCharCode("long");
inline constexpr DescType kTypeStatusReply = fourCharCode("appa");

// Send modes.
inline constexpr std::int32_t kAENoReply = 0x1;
inline constexpr std::int32_t kAEQueueReply = 0x2;
inline constexpr std::int32_t kAEWaitReply = 0x3;
inline constexpr std::int32_t kAECanInteract = 0x20;
inline constexpr long kAEDefaultTimeout = -1;

// Results of sending an event.
inline constexpr std::int32_t kNoErr = 0;
inline constexpr std::int32_t kParamErr = -50;           // bad address or oversized event
inline constexpr std::int32_t kProcNotFound = -600;      // nobody owns the address
inline constexpr std::int32_t kConnectionInvalid = -609; // the bus connection failed
inline constexpr std::int32_t kErrAECorruptData = -1702; // the reply could not be read
inline constexpr std::int32_t kErrAEEventNotHandled = -1708;
inline constexpr std::int32_t kErrAETimeout = -1712;
inline constexpr std::int32_t kErrAEEventFailed = -10000; // any other error reply
} // namespace ae

// A descriptor: a type code and the bytes of its value. Integers are in host byte order.
struct AEDesc {
    DescType descriptorType = 0;
    Bytes data;

    static AEDesc withInt16(std::int16_t v);
    static AEDesc withInt32(std::int32_t v);

    // The value coerced to a signed 32-bit integer: 'shor' and 'long' of their exact widths;
    // nullopt for any other type or size.
    std::optional<std::int32_t> int32Value() const;

    bool operator==(const AEDesc&) const = default;
};

// An event: class, identifier, and parameters in the order they were attached.
class AppleEvent {
public:
    AppleEvent() = default;
    AppleEvent(AEEventClass eventClass, AEEventID eventID)
        : mEventClass(eventClass), mEventID(eventID) {}

    AEEventClass eventClass() const { return mEventClass; }
    AEEventID eventID() const { return mEventID; }

    // Attaches desc under keyword; a keyword attached before keeps its place and takes the new
    // descriptor.
    void setParamDescriptor(AEKeyword keyword, AEDesc desc);
    const AEDesc* paramDescriptor(AEKeyword keyword) const;
    // The parameter read as a signed 32-bit value; 0 when missing or unreadable.
    std::int32_t int32Param(AEKeyword keyword) const;

    const std::vector<std::pair<AEKeyword, AEDesc>>& parameters() const { return mParameters; }

    bool operator==(const AppleEvent&) const = default;

private:
    AEEventClass mEventClass = 0;
    AEEventID mEventID = 0;
    std::vector<std::pair<AEKeyword, AEDesc>> mParameters;
};

} // namespace perch
