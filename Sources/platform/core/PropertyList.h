#pragma once

#include "platform/core/Value.h"

#include <cstddef>
#include <optional>
#include <string>

namespace perch::plist {

// Property lists in XML or binary form, read and written with libplist.
// Dates read as reals (seconds since 2001-01-01), UIDs as integers.

// Nesting deeper than this is refused rather than followed.
inline constexpr int kMaxDepth = 512;
// Files larger than this are refused unread; only regular files are read, without blocking.
inline constexpr std::size_t kMaxFileSize = 64u * 1024u * 1024u;

std::optional<Value> parse(const void* data, std::size_t size);
// A property-list file that other programs may control (a bundle's Info.plist, a preferences
// file), read with readOutsideFile: nullopt for anything but a regular file of at most
// kMaxFileSize bytes holding a property list.
std::optional<Value> readFile(const std::string& path);

std::string toXml(const Value& value);
Bytes toBinary(const Value& value);

} // namespace perch::plist
