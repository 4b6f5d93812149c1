#pragma once

#include "platform/core/Value.h"
#include "platform/typedstream/TypedStreamGraph.h"
#include "platform/typedstream/TypedStreamLimits.h"
#include "platform/typedstream/TypedStreamResult.h"

#include <cstddef>
#include <cstdint>

namespace perch::typedstream {

// Decodes an archive written by the platform's non-keyed archiver into a value tree.
//
// The whole stream is read and must be well formed to its last byte. What is decoded is the
// object of the FIRST top-level group, which must be a single non-nil object ("@"): what the
// platform's unarchiveObjectWithData: answers. Later groups are read and checked, not decoded.
//
// Classes mapped, with their mutable forms: NSString -> String; NSNumber -> Integer or Real with
// the number's type letter (c C B s S i I l L q Q f d; 'c' sign-extended, 'C' and 'B' as the
// raw byte, 'Q' as the 64 bits of the unsigned value); NSArray -> Array; NSDictionary ->
// Dictionary (keys must be strings; of two equal keys the later value wins, in the earlier
// place); NSData -> Data; NSNull -> Null. A boolean is archived as 'c' 0 or 1 and decodes to an
// Integer: only its key tells it from a small number. String bytes are kept as stored.
//
// Any other class, an object that contains itself, and a tree that would exceed
// Limits::maxTreeSize with shared objects expanded are refused with an error.
Result<Value> decode(const std::uint8_t* data, std::size_t size, const Limits& limits = {});
Result<Value> decode(const Bytes& data, const Limits& limits = {});

// The value of one object of a stream already read: entry is an index of stream.entries that
// holds an ObjectEntry. Same mapping and limits as decode.
Result<Value> objectValue(const Stream& stream, std::size_t entry, const Limits& limits = {});

} // namespace perch::typedstream
