#pragma once

#include "platform/typedstream/ReadFailure.h"
#include "platform/typedstream/TypeEncoding.h"
#include "platform/typedstream/TypedStreamFormat.h"
#include "platform/typedstream/TypedStreamLimits.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace perch::typedstream {

// The one reader of the typedstream format. It checks the whole stream, either byte order, up
// to its last byte, throws ReadFailure for anything truncated, malformed or past the limits, and
// reports what it reads, in stream order, to a sink:
//
//   header(bigEndian, systemVersion)
//   sharedString(text)                          the next entry of the string table
//   classEntry(entry, nameIndex, name, version), then superclass(entry, superclass or none)
//   cString(entry, textIndex, text)
//   beginObject(entry, cls, offset) ... endObject(entry)   the object's groups come between
//   beginGroup(typesIndex, types) ... endGroup()           one value event per type between
//
// Values: integer(letter, value) for c C B s S i I l L q Q, narrowed to the letter's width;
// real(letter, value) for f d; byteString(bytes or none) for '+'; stringReference(letter, index
// or none) for '%' ':'; entryReference(letter, entry or none) for '*' '#' '@', after the events
// of a new entry; ignored() for '!'; rawBytes(bytes) for an array of 'c' or 'C';
// beginCompound(letter) ... endCompound() around the elements of other arrays and structs.
// Entries are numbered as the format numbers them: an object takes its number before its class.
template <typename Sink> class Parser {
public:
    Parser(const std::uint8_t* data, std::size_t size, const Limits& limits, Sink& sink)
        : mData(data), mSize(size), mLimits(limits), mSink(sink) {}

    void run() {
        readHeader();
        while (mPos < mSize) {
            if (peek() == format::kEndOfObject)
                fail(ErrorCode::MisplacedTag);
            readGroup(0);
        }
    }

private:
    enum class Kind : std::uint8_t { Object, Class, CString };

    [[noreturn]] void fail(ErrorCode code) { failAt(code, mPos); }
    // Out of line and cold, to keep the reading paths small.
    [[noreturn, gnu::cold, gnu::noinline]] static void failAt(ErrorCode code, std::size_t offset) {
        throw ReadFailure{Error{code, offset}};
    }

    // --- bytes ---

    std::uint8_t peek() {
        if (mPos >= mSize)
            fail(ErrorCode::Truncated);
        return mData[mPos];
    }

    std::uint8_t byte() {
        const std::uint8_t b = peek();
        ++mPos;
        return b;
    }

    const std::uint8_t* take(std::size_t count) {
        if (count > mSize - mPos)
            fail(ErrorCode::Truncated);
        const std::uint8_t* start = mData + mPos;
        mPos += count;
        return start;
    }

    std::string_view takeText(std::size_t count) {
        return {reinterpret_cast<const char*>(take(count)), count};
    }

    // N bytes as an unsigned number in the stream's byte order.
    std::uint64_t fixed(std::size_t count) {
        const std::uint8_t* bytes = take(count);
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = mBigEndian ? i : count - 1 - i;
            value = (value << 8) | bytes[at];
        }
        return value;
    }

    // --- primitives ---

    void readHeader() {
        using namespace format;
        const std::uint8_t version = byte();
        if (version == kOldStreamerVersion)
            failAt(ErrorCode::UnsupportedVersion, 0);
        if (version != kStreamerVersion)
            failAt(ErrorCode::BadHeader, 0);
        if (byte() != kLittleEndianSignature.size())
            failAt(ErrorCode::BadHeader, 1);
        const std::string_view text = takeText(kLittleEndianSignature.size());
        if (text == kBigEndianSignature)
            mBigEndian = true;
        else if (text != kLittleEndianSignature)
            failAt(ErrorCode::BadHeader, 2);
        const std::int64_t systemVersion = compact(byte());
        mSink.header(mBigEndian, systemVersion);
    }

    // A compact integer whose head byte has been read.
    std::int64_t compact(std::uint8_t head) {
        using namespace format;
        if (head < kFirstTag || head > kLastTag)
            return static_cast<std::int8_t>(head);
        switch (head) {
        case kInt16:
            return static_cast<std::int16_t>(fixed(2));
        case kInt32:
            return static_cast<std::int32_t>(fixed(4));
        case kInt64:
            return static_cast<std::int64_t>(fixed(8));
        default:
            break;
        }
        failAt(isReserved(head) ? ErrorCode::ReservedTag : ErrorCode::MisplacedTag, mPos - 1);
    }

    static bool isReserved(std::uint8_t head) {
        return head == format::kFirstTag || (head > format::kInt64 && head <= format::kLastTag);
    }

    // A reference number whose head byte has been read, as an index below tableSize.
    std::size_t reference(std::uint8_t head, std::size_t tableSize) {
        const std::size_t at = mPos - 1;
        const std::int64_t number = compact(head);
        if (number < format::kFirstReference)
            failAt(ErrorCode::BadReference, at);
        // Unsigned, so that numbers near the 64-bit limit cannot overflow.
        const std::uint64_t index = static_cast<std::uint64_t>(number) -
                                    static_cast<std::uint64_t>(format::kFirstReference);
        if (index >= tableSize)
            failAt(ErrorCode::BadReference, at);
        return static_cast<std::size_t>(index);
    }

    // A length-prefixed run of bytes whose head byte has been read.
    std::string_view byteStringBody(std::uint8_t head) {
        const std::size_t at = mPos - 1;
        const std::int64_t length = compact(head);
        if (length < 0)
            failAt(ErrorCode::BadLength, at);
        if (static_cast<std::uint64_t>(length) > mSize - mPos)
            failAt(ErrorCode::Truncated, at);
        return takeText(static_cast<std::size_t>(length));
    }

    std::optional<std::string_view> byteString() {
        const std::uint8_t head = byte();
        if (head == format::kNil)
            return std::nullopt;
        return byteStringBody(head);
    }

    // A shared string: nil, a new entry of the string table, or a reference to one.
    std::optional<std::size_t> sharedString() {
        const std::uint8_t head = byte();
        if (head == format::kNil)
            return std::nullopt;
        if (head == format::kNew) {
            spend(1);
            mStrings.push_back(byteStringBody(byte()));
            mSink.sharedString(mStrings.back());
            return mStrings.size() - 1;
        }
        return reference(head, mStrings.size());
    }

    std::size_t addEntry(Kind kind) {
        mKinds.push_back(kind);
        return mKinds.size() - 1;
    }

    std::size_t entryOfKind(std::uint8_t head, Kind kind) {
        const std::size_t at = mPos - 1;
        const std::size_t index = reference(head, mKinds.size());
        if (mKinds[index] != kind)
            failAt(ErrorCode::WrongReferenceKind, at);
        return index;
    }

    double real(char letter) {
        const std::uint8_t head = byte();
        if (head != format::kReal)
            return static_cast<double>(compact(head));
        if (letter == 'f')
            return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(fixed(4))));
        return std::bit_cast<double>(fixed(8));
    }

    // --- tables ---

    // A class chain: each new class is followed by its superclass, until nil or a reference
    // to a class already read. Answers the first class of the chain, or none for nil.
    std::optional<std::size_t> readClass() {
        // Most often a reference to a class read before, which cannot be of this chain.
        if (const std::uint8_t head = peek(); head != format::kNew && head != format::kNil) {
            ++mPos;
            return entryOfKind(head, Kind::Class);
        }
        const std::size_t firstNew = mKinds.size();
        std::optional<std::size_t> first;
        std::optional<std::size_t> previous;
        auto link = [&](std::optional<std::size_t> cls) {
            if (previous)
                mSink.superclass(*previous, cls);
            else
                first = cls;
        };
        for (;;) {
            const std::uint8_t head = byte();
            if (head == format::kNil) {
                link(std::nullopt);
                break;
            }
            if (head != format::kNew) {
                const std::size_t at = mPos - 1;
                const std::size_t cls = entryOfKind(head, Kind::Class);
                // A class of this very chain has no superclass yet: the chain would loop.
                if (cls >= firstNew)
                    failAt(ErrorCode::BadReference, at);
                link(cls);
                break;
            }
            const std::size_t nameAt = mPos;
            const std::optional<std::size_t> name = sharedString();
            if (!name)
                failAt(ErrorCode::MisplacedTag, nameAt);
            const std::int64_t version = compact(byte());
            spend(1);
            const std::size_t entry = addEntry(Kind::Class);
            mSink.classEntry(entry, *name, mStrings[*name], version);
            link(entry);
            previous = entry;
        }
        return first;
    }

    std::optional<std::size_t> readCString() {
        const std::uint8_t head = byte();
        if (head == format::kNil)
            return std::nullopt;
        if (head != format::kNew)
            return entryOfKind(head, Kind::CString);
        spend(1);
        const std::size_t entry = addEntry(Kind::CString);
        const std::size_t textAt = mPos;
        const std::optional<std::size_t> text = sharedString();
        if (!text)
            failAt(ErrorCode::MisplacedTag, textAt);
        mSink.cString(entry, *text, mStrings[*text]);
        return entry;
    }

    std::optional<std::size_t> readObject(int depth) {
        const std::size_t start = mPos;
        const std::uint8_t head = byte();
        if (head == format::kNil)
            return std::nullopt;
        if (head != format::kNew)
            return entryOfKind(head, Kind::Object);
        checkDepth(depth);
        spend(1);
        const std::size_t entry = addEntry(Kind::Object);
        const std::size_t classAt = mPos;
        const std::optional<std::size_t> cls = readClass();
        if (!cls)
            failAt(ErrorCode::MisplacedTag, classAt);
        mSink.beginObject(entry, *cls, start);
        while (peek() != format::kEndOfObject)
            readGroup(depth);
        ++mPos;
        mSink.endObject(entry);
        return entry;
    }

    // --- groups and values ---

    void spend(std::size_t items) {
        if (items > mLimits.maxItems - mItems)
            fail(ErrorCode::TooManyItems);
        mItems += items;
    }

    void checkDepth(int depth) {
        if (depth > mLimits.maxDepth)
            fail(ErrorCode::TooDeep);
    }

    // The parsed types of a type string, parsed at its first use. The lists live on the heap, so
    // references to them stay valid while nested groups add more.
    const TypeList& typesOf(std::size_t stringIndex, std::size_t at) {
        if (mTypes.size() < mStrings.size())
            mTypes.resize(mStrings.size());
        if (const TypeList* known = mTypes[stringIndex].get())
            return *known;
        const std::string_view text = mStrings[stringIndex];
        spend(text.size());
        Result<TypeList> parsed = parseTypes(text, mLimits.maxDepth);
        if (!parsed)
            failAt(parsed.error().code, at);
        mTypes[stringIndex] = std::make_unique<const TypeList>(std::move(parsed).value());
        return *mTypes[stringIndex];
    }

    // Inlined where it is read, to save a call for every group.
    [[gnu::always_inline]] void readGroup(int depth) {
        const std::size_t at = mPos;
        const std::optional<std::size_t> types = sharedString();
        if (!types)
            failAt(ErrorCode::BadTypeString, at);
        const TypeList& list = typesOf(*types, at);
        mSink.beginGroup(*types, mStrings[*types]);
        for (const TypeNode& type : list)
            readValue(type, depth);
        mSink.endGroup();
    }

    void readValue(const TypeNode& type, int depth) {
        spend(1);
        const char letter = type.letter;
        switch (letter) {
        case 'c':
            return mSink.integer(letter, static_cast<std::int8_t>(byte()));
        case 'C':
        case 'B':
            return mSink.integer(letter, byte());
        case 's':
            return mSink.integer(letter, static_cast<std::int16_t>(compact(byte())));
        case 'S':
            return mSink.integer(letter, static_cast<std::uint16_t>(compact(byte())));
        case 'i':
        case 'l':
            return mSink.integer(letter, static_cast<std::int32_t>(compact(byte())));
        case 'I':
        case 'L':
            return mSink.integer(letter, static_cast<std::uint32_t>(compact(byte())));
        case 'q':
        case 'Q':
            return mSink.integer(letter, compact(byte()));
        case 'f':
        case 'd':
            return mSink.real(letter, real(letter));
        case '+':
            return mSink.byteString(byteString());
        case '%':
        case ':':
            return mSink.stringReference(letter, sharedString());
        case '*':
            return mSink.entryReference(letter, readCString());
        case '#':
            return mSink.entryReference(letter, readClass());
        case '@':
            return mSink.entryReference(letter, readObject(depth + 1));
        case '!':
            return mSink.ignored();
        case '[':
            return readArray(type, depth + 1);
        case '{':
            return readFields(type.members, depth + 1);
        default:
            fail(ErrorCode::UnsupportedType);
        }
    }

    // Elements of an array or fields of a struct, one level deeper than the value holding them.
    void readArray(const TypeNode& type, int depth) {
        checkDepth(depth);
        const char element = type.members.front().letter;
        if (element == 'c' || element == 'C')
            return mSink.rawBytes(takeText(type.count));
        if (type.count > mLimits.maxItems)
            fail(ErrorCode::TooManyItems);
        mSink.beginCompound('[');
        for (std::uint32_t i = 0; i < type.count; ++i)
            readValue(type.members.front(), depth);
        mSink.endCompound();
    }

    void readFields(const TypeList& fields, int depth) {
        checkDepth(depth);
        mSink.beginCompound('{');
        for (const TypeNode& field : fields)
            readValue(field, depth);
        mSink.endCompound();
    }

    const std::uint8_t* mData;
    std::size_t mSize;
    const Limits& mLimits;
    Sink& mSink;
    std::size_t mPos = 0;
    std::size_t mItems = 0;
    bool mBigEndian = false;
    // The string table, as views into the input.
    std::vector<std::string_view> mStrings;
    // What each entry of the object table is.
    std::vector<Kind> mKinds;
    std::vector<std::unique_ptr<const TypeList>> mTypes;
};

} // namespace perch::typedstream
