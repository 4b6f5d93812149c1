#pragma once

#include <cstdint>
#include <string_view>

// Constants of the typedstream wire format, shared by the reader and the writer.
namespace perch::typedstream::format {

inline constexpr std::uint8_t kStreamerVersion = 4;
inline constexpr std::uint8_t kOldStreamerVersion = 3;
inline constexpr std::string_view kLittleEndianSignature = "streamtyped";
inline constexpr std::string_view kBigEndianSignature = "typedstream";
inline constexpr std::int64_t kSystemVersion = 1000;

// Head bytes that are tags rather than one-byte integers.
inline constexpr std::uint8_t kInt16 = 0x81;
inline constexpr std::uint8_t kInt32 = 0x82;
inline constexpr std::uint8_t kReal = 0x83;
inline constexpr std::uint8_t kNew = 0x84;
inline constexpr std::uint8_t kNil = 0x85;
inline constexpr std::uint8_t kEndOfObject = 0x86;
inline constexpr std::uint8_t kInt64 = 0x87;
// Every head byte from 0x80 to 0x91 is a tag; the ones not named above are reserved.
inline constexpr std::uint8_t kFirstTag = 0x80;
inline constexpr std::uint8_t kLastTag = 0x91;

// One-byte integers run from -110 to 127; the tags take the bytes below.
inline constexpr std::int64_t kSmallestByteInt = -110;
// Both tables number their entries from this value: entry k is written as k - 110.
inline constexpr std::int64_t kFirstReference = -110;

} // namespace perch::typedstream::format
