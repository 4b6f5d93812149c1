#include "TypedStreamReader.h"

#include "ReadFailure.h"
#include "TypeEncoding.h"
#include "TypedStreamFormat.h"

#include <bit>
#include <optional>
#include <string>
#include <unordered_map>

namespace perch::typedstream {

namespace {

using namespace format;

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size, const Limits& limits)
        : mData(data), mSize(size), mLimits(limits) {}

    Stream run() {
        readHeader();
        while (mPos < mSize) {
            if (peek() == kEndOfObject)
                fail(ErrorCode::MisplacedTag);
            mStream.groups.push_back(readGroup(0));
        }
        return std::move(mStream);
    }

private:
    [[noreturn]] void fail(ErrorCode code) { failAt(code, mPos); }
    [[noreturn]] static void failAt(ErrorCode code, std::size_t offset) {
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

    // N bytes as an unsigned number in the stream's byte order.
    std::uint64_t fixed(std::size_t count) {
        const std::uint8_t* bytes = take(count);
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = mStream.bigEndian ? i : count - 1 - i;
            value = (value << 8) | bytes[at];
        }
        return value;
    }

    // --- primitives ---

    void readHeader() {
        const std::uint8_t version = byte();
        if (version == kOldStreamerVersion)
            failAt(ErrorCode::UnsupportedVersion, 0);
        if (version != kStreamerVersion)
            failAt(ErrorCode::BadHeader, 0);
        if (byte() != kLittleEndianSignature.size())
            failAt(ErrorCode::BadHeader, 1);
        const auto* signature = reinterpret_cast<const char*>(take(kLittleEndianSignature.size()));
        const std::string_view text(signature, kLittleEndianSignature.size());
        if (text == kBigEndianSignature)
            mStream.bigEndian = true;
        else if (text != kLittleEndianSignature)
            failAt(ErrorCode::BadHeader, 2);
        mStream.systemVersion = compact(byte());
    }

    // A compact integer whose head byte has been read.
    std::int64_t compact(std::uint8_t head) {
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
        if (head >= kFirstTag && head <= kLastTag)
            failAt(isReserved(head) ? ErrorCode::ReservedTag : ErrorCode::MisplacedTag, mPos - 1);
        return static_cast<std::int8_t>(head);
    }

    static bool isReserved(std::uint8_t head) {
        return head == kFirstTag || (head > kInt64 && head <= kLastTag);
    }

    // A reference number whose head byte has been read, as an index below tableSize.
    std::size_t reference(std::uint8_t head, std::size_t tableSize) {
        const std::size_t at = mPos - 1;
        const std::int64_t number = compact(head);
        if (number < kFirstReference)
            failAt(ErrorCode::BadReference, at);
        // Unsigned, so that numbers near the 64-bit limit cannot overflow.
        const std::uint64_t index =
            static_cast<std::uint64_t>(number) - static_cast<std::uint64_t>(kFirstReference);
        if (index >= tableSize)
            failAt(ErrorCode::BadReference, at);
        return static_cast<std::size_t>(index);
    }

    // A length-prefixed run of bytes whose head byte has been read.
    std::string byteStringBody(std::uint8_t head) {
        const std::size_t at = mPos - 1;
        const std::int64_t length = compact(head);
        if (length < 0)
            failAt(ErrorCode::BadLength, at);
        if (static_cast<std::uint64_t>(length) > mSize - mPos)
            failAt(ErrorCode::Truncated, at);
        const auto* bytes = reinterpret_cast<const char*>(take(static_cast<std::size_t>(length)));
        return std::string(bytes, static_cast<std::size_t>(length));
    }

    std::optional<std::string> byteString() {
        const std::uint8_t head = byte();
        if (head == kNil)
            return std::nullopt;
        return byteStringBody(head);
    }

    // A shared string: nil, a new entry of the string table, or a reference to one.
    std::optional<std::size_t> sharedString() {
        const std::uint8_t head = byte();
        if (head == kNil)
            return std::nullopt;
        if (head == kNew) {
            spend(1);
            mStream.strings.push_back(byteStringBody(byte()));
            return mStream.strings.size() - 1;
        }
        return reference(head, mStream.strings.size());
    }

    std::size_t entryReference(std::uint8_t head) {
        return reference(head, mStream.entries.size());
    }

    template <typename Kind> std::size_t entryOfKind(std::uint8_t head) {
        const std::size_t at = mPos - 1;
        const std::size_t index = entryReference(head);
        if (!std::holds_alternative<Kind>(mStream.entries[index]))
            failAt(ErrorCode::WrongReferenceKind, at);
        return index;
    }

    double real(char letter) {
        const std::uint8_t head = byte();
        if (head != kReal)
            return static_cast<double>(compact(head));
        if (letter == 'f')
            return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(fixed(4))));
        return std::bit_cast<double>(fixed(8));
    }

    // --- tables ---

    // A class chain: each new class is followed by its superclass, until nil or a reference
    // to a class already read. Answers the first class of the chain, or none for nil.
    std::optional<std::size_t> readClass() {
        const std::size_t firstNew = mStream.entries.size();
        std::optional<std::size_t> first;
        std::optional<std::size_t> previous;
        auto link = [&](std::optional<std::size_t> cls) {
            if (previous)
                std::get<ClassEntry>(mStream.entries[*previous]).superclass = cls;
            else
                first = cls;
        };
        for (;;) {
            const std::uint8_t head = byte();
            if (head == kNil) {
                link(std::nullopt);
                break;
            }
            if (head != kNew) {
                const std::size_t at = mPos - 1;
                const std::size_t cls = entryOfKind<ClassEntry>(head);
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
            mStream.entries.push_back(ClassEntry{*name, version, std::nullopt});
            link(mStream.entries.size() - 1);
            previous = mStream.entries.size() - 1;
        }
        return first;
    }

    std::optional<std::size_t> readCString() {
        const std::uint8_t head = byte();
        if (head == kNil)
            return std::nullopt;
        if (head != kNew)
            return entryOfKind<CStringEntry>(head);
        spend(1);
        const std::size_t index = mStream.entries.size();
        mStream.entries.push_back(CStringEntry{});
        const std::size_t textAt = mPos;
        const std::optional<std::size_t> text = sharedString();
        if (!text)
            failAt(ErrorCode::MisplacedTag, textAt);
        std::get<CStringEntry>(mStream.entries[index]).text = *text;
        return index;
    }

    std::optional<std::size_t> readObject(int depth) {
        const std::size_t start = mPos;
        const std::uint8_t head = byte();
        if (head == kNil)
            return std::nullopt;
        if (head != kNew)
            return entryOfKind<ObjectEntry>(head);
        checkDepth(depth);
        spend(1);
        // The object takes its number before its class does.
        const std::size_t index = mStream.entries.size();
        mStream.entries.push_back(ObjectEntry{start, 0, {}});
        const std::size_t classAt = mPos;
        const std::optional<std::size_t> cls = readClass();
        if (!cls)
            failAt(ErrorCode::MisplacedTag, classAt);
        std::get<ObjectEntry>(mStream.entries[index]).cls = *cls;
        std::vector<Group> contents;
        while (peek() != kEndOfObject)
            contents.push_back(readGroup(depth));
        ++mPos;
        std::get<ObjectEntry>(mStream.entries[index]).contents = std::move(contents);
        return index;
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

    const TypeList& typesOf(std::size_t stringIndex, std::size_t at) {
        auto found = mTypes.find(stringIndex);
        if (found != mTypes.end())
            return found->second;
        const std::string& text = mStream.strings[stringIndex];
        spend(text.size());
        Result<TypeList> parsed = parseTypes(text, mLimits.maxDepth);
        if (!parsed)
            failAt(parsed.error().code, at);
        return mTypes.emplace(stringIndex, std::move(parsed).value()).first->second;
    }

    Group readGroup(int depth) {
        const std::size_t at = mPos;
        const std::optional<std::size_t> types = sharedString();
        if (!types)
            failAt(ErrorCode::BadTypeString, at);
        // References into mTypes stay valid while nested groups add to it.
        const TypeList& list = typesOf(*types, at);
        Group group{*types, {}};
        group.values.reserve(list.size());
        for (const TypeNode& type : list)
            group.values.push_back(readValue(type, depth));
        return group;
    }

    Item readValue(const TypeNode& type, int depth) {
        spend(1);
        Item item{type.letter, {}};
        switch (type.letter) {
        case 'c':
            item.value = std::int64_t{static_cast<std::int8_t>(byte())};
            break;
        case 'C':
        case 'B':
            item.value = std::int64_t{byte()};
            break;
        case 's':
            item.value = std::int64_t{static_cast<std::int16_t>(compact(byte()))};
            break;
        case 'S':
            item.value = std::int64_t{static_cast<std::uint16_t>(compact(byte()))};
            break;
        case 'i':
        case 'l':
            item.value = std::int64_t{static_cast<std::int32_t>(compact(byte()))};
            break;
        case 'I':
        case 'L':
            item.value = std::int64_t{static_cast<std::uint32_t>(compact(byte()))};
            break;
        case 'q':
        case 'Q':
            item.value = compact(byte());
            break;
        case 'f':
        case 'd':
            item.value = real(type.letter);
            break;
        case '+':
            if (auto bytes = byteString())
                item.value = std::move(*bytes);
            else
                item.value = Nil{};
            break;
        case '%':
        case ':':
            item.value = orNil<StringRef>(sharedString());
            break;
        case '*':
            item.value = orNil<EntryRef>(readCString());
            break;
        case '#':
            item.value = orNil<EntryRef>(readClass());
            break;
        case '@':
            item.value = orNil<EntryRef>(readObject(depth + 1));
            break;
        case '!':
            break;
        case '[':
            item.value = readArray(type, depth + 1);
            break;
        case '{':
            item.value = readFields(type.members, depth + 1);
            break;
        default:
            fail(ErrorCode::UnsupportedType);
        }
        return item;
    }

    template <typename Ref> static decltype(Item::value) orNil(std::optional<std::size_t> index) {
        if (index)
            return Ref{*index};
        return Nil{};
    }

    // Elements of an array or fields of a struct, one level deeper than the value holding them.
    decltype(Item::value) readArray(const TypeNode& type, int depth) {
        checkDepth(depth);
        const char element = type.members.front().letter;
        if (element == 'c' || element == 'C') {
            const auto* bytes = reinterpret_cast<const char*>(take(type.count));
            return std::string(bytes, type.count);
        }
        if (type.count > mLimits.maxItems)
            fail(ErrorCode::TooManyItems);
        std::vector<Item> elements;
        for (std::uint32_t i = 0; i < type.count; ++i)
            elements.push_back(readValue(type.members.front(), depth));
        return elements;
    }

    std::vector<Item> readFields(const TypeList& fields, int depth) {
        checkDepth(depth);
        std::vector<Item> values;
        values.reserve(fields.size());
        for (const TypeNode& field : fields)
            values.push_back(readValue(field, depth));
        return values;
    }

    const std::uint8_t* mData;
    std::size_t mSize;
    const Limits& mLimits;
    std::size_t mPos = 0;
    std::size_t mItems = 0;
    Stream mStream;
    std::unordered_map<std::size_t, TypeList> mTypes;
};

} // namespace

Result<Stream> readStream(const std::uint8_t* data, std::size_t size, const Limits& limits) {
    if (size > limits.maxInputSize)
        return Error{ErrorCode::InputTooLarge, 0};
    try {
        return Reader(data, size, limits).run();
    } catch (const ReadFailure& failure) {
        return failure.error;
    }
}

} // namespace perch::typedstream
