#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <variant>

namespace perch::typedstream {

// Why a stream was refused.
enum class ErrorCode {
    InputTooLarge,      // more bytes than Limits::maxInputSize
    Truncated,          // the data ends inside an item, or a length runs past the end
    BadHeader,          // not a typedstream header (streamer version, signature)
    UnsupportedVersion, // the older streamer version 3
    ReservedTag,        // a head byte reserved by the format (0x80, 0x88 to 0x91)
    MisplacedTag,       // a tag where it has no meaning (end of object at top level, nil class...)
    BadLength,          // a negative length or count
    BadReference,       // a reference that names no earlier entry, or a class chain that loops
    WrongReferenceKind, // a reference to an entry of another kind (a class where an object belongs)
    BadTypeString,      // a nil, empty or malformed type-encoding string
    UnsupportedType,    // a type this reader does not read (unions, bit fields, pointers)
    TooDeep,            // nesting deeper than Limits::maxDepth
    TooManyItems,       // more items than Limits::maxItems
    NotAnObject,        // the first group holds no object, or a nil one
    UnsupportedClass,   // a class outside the Foundation mapping, or of an unknown version
    BadContents,        // a mapped class whose contents do not match its layout
    NonStringKey,       // a dictionary key that is not a string
    Cycle,              // an object that contains itself, which a value tree cannot hold
    TreeTooLarge,       // the decoded tree, shared references expanded, exceeds Limits::maxTreeSize
};

struct Error {
    ErrorCode code;
    // Where in the input the problem was found.
    std::size_t offset = 0;

    // A one-line English description, e.g. "data ends too early at byte 17".
    std::string message() const;
    bool operator==(const Error&) const = default;
};

// Either a value or the error that prevented it.
template <typename T> class Result {
public:
    Result(T value) : mData(std::move(value)) {}
    Result(Error error) : mData(error) {}

    bool ok() const { return mData.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    const T& value() const& { return std::get<0>(mData); }
    T& value() & { return std::get<0>(mData); }
    T&& value() && { return std::get<0>(std::move(mData)); }
    // Only when !ok().
    const Error& error() const { return std::get<1>(mData); }

private:
    std::variant<T, Error> mData;
};

} // namespace perch::typedstream
