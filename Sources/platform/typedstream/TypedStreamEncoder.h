#pragma once

#include "platform/core/Value.h"

namespace perch::typedstream {

// Archives a value tree as the platform's non-keyed archiver does: a little-endian stream with
// one top-level object group, the public Foundation class names and versions, integers in their
// compact forms and every type string, class name and C string written once and referred to
// after. Each value is written as a new object (shared subtrees are written out in full).
//
// Null -> NSNull; Boolean -> NSNumber 'c' 0 or 1; Integer -> NSNumber of its type letter, or
// 'q' when the letter is not an integer letter or cannot hold the value; Real -> NSNumber 'f'
// when so lettered and a float holds the value exactly, else 'd'; String -> NSString; Data ->
// NSData; Array -> NSArray; Dictionary -> NSDictionary in entry order.
//
// decode() gives back an equal tree, except that a Boolean comes back as Integer{0 or 1, 'c'}
// and, of two equal dictionary keys, only the later value. Trees nested deeper than the
// decoder's depth limit are written but not read back.
Bytes encode(const Value& value);

} // namespace perch::typedstream
