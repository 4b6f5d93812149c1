/*
 * Turns an Error into one line of text: a fixed phrase for its code, then the byte offset.
 */
#include "platform/typedstream/TypedStreamResult.h"

namespace perch::typedstream {

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators points out a new
// code without a phrase. The phrases are string literals, so the returned pointer stays valid.
const char* describe(ErrorCode code) {
    switch (code) {
    case ErrorCode::InputTooLarge:
        return "input too large";
    case ErrorCode::Truncated:
        return "data ends too early";
    case ErrorCode::BadHeader:
        return "not a typedstream header";
    case ErrorCode::UnsupportedVersion:
        return "unsupported streamer version";
    case ErrorCode::ReservedTag:
        return "reserved tag";
    case ErrorCode::MisplacedTag:
        return "tag out of place";
    case ErrorCode::BadLength:
        return "negative length or count";
    case ErrorCode::BadReference:
        return "reference to no earlier entry";
    case ErrorCode::WrongReferenceKind:
        return "reference to an entry of the wrong kind";
    case ErrorCode::BadTypeString:
        return "malformed type string";
    case ErrorCode::UnsupportedType:
        return "unsupported type";
    case ErrorCode::TooDeep:
        return "nesting too deep";
    case ErrorCode::TooManyItems:
        return "too many items";
    case ErrorCode::NotAnObject:
        return "the first group holds no object";
    case ErrorCode::UnsupportedClass:
        return "unsupported class";
    case ErrorCode::BadContents:
        return "contents do not match the class";
    case ErrorCode::NonStringKey:
        return "dictionary key is not a string";
    case ErrorCode::Cycle:
        return "object contains itself";
    case ErrorCode::TreeTooLarge:
        return "decoded tree too large";
    }
    // Reached only by a value that is none of the enumerators.
    return "unknown error";
}

} // namespace

// The first phrase is made a std::string because two C strings cannot be joined with +. BadLength
// at offset 42 gives "negative length or count at byte 42".
std::string Error::message() const {
    return std::string(describe(code)) + " at byte " + std::to_string(offset);
}

} // namespace perch::typedstream
