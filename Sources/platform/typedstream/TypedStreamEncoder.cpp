/*
 * Writes a value tree as the bytes of a little-endian typedstream. Each encode call runs a Writer,
 * which emits the header and one "@" group, then recurses through the tree by way of object().
 * Strings, classes and C strings are written in full once and by number afterwards, so the numbers
 * given here must follow the order in which a reader adds entries to its own tables.
 */
#include "platform/typedstream/TypedStreamEncoder.h"

#include "platform/typedstream/FoundationClasses.h"
#include "platform/typedstream/TypedStreamFormat.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace perch::typedstream {

namespace {

using namespace format;

// The range of values an integer type letter holds; 'Q' takes the 64 bits of any value.
bool letterHolds(char letter, std::int64_t v) {
    // The limits widen to 64 bits for the comparison, so nothing wraps: 200 fails for 'c' but
    // passes for 'C'.
    auto within = [v](auto type) {
        using T = decltype(type);
        return v >= std::numeric_limits<T>::min() && v <= std::numeric_limits<T>::max();
    };
    switch (letter) {
    case 'c':
        return within(std::int8_t{});
    case 'C':
    case 'B':
        return within(std::uint8_t{});
    case 's':
        return within(std::int16_t{});
    case 'S':
        return within(std::uint16_t{});
    case 'i':
    case 'l':
        return within(std::int32_t{});
    case 'I':
    case 'L':
        return within(std::uint32_t{});
    case 'q':
    case 'Q':
        return true;
    // A letter that is no integer type, such as 'f', holds nothing, which makes integer() fall
    // back to 'q'.
    default:
        return false;
    }
}

// True when writing v as a float loses nothing.
bool floatHolds(double v) {
    // NaN differs from itself and infinity exceeds the largest float, so the test below would
    // reject both.
    if (std::isnan(v) || std::isinf(v))
        return true;
    // The range is tested first because converting a double beyond float's range is undefined. 0.5
    // passes; 0.1 comes back changed and fails.
    return std::fabs(v) <= std::numeric_limits<float>::max() &&
           static_cast<double>(static_cast<float>(v)) == v;
}

// The platform writes a real as a compact integer when, taken through float to a 32-bit
// integer, it comes back unchanged.
std::optional<std::int32_t> wholeReal(double v) {
    constexpr double kBound = 2147483520.0; // the largest float below 2^31
    // The negated form also turns away NaN, and the bound keeps the cast to 32 bits from
    // overflowing.
    if (!(std::fabs(v) <= kBound))
        return std::nullopt;
    // 16777217 becomes 16777216 as a float, so it no longer equals v and stays a real.
    const auto whole = static_cast<std::int32_t>(static_cast<float>(v));
    if (static_cast<double>(whole) != v)
        return std::nullopt;
    return whole;
}

// Good for one run: run() moves the output away and leaves the tables filled.
class Writer {
public:
    Bytes run(const Value& root) {
        mOut.push_back(kStreamerVersion);
        bytes(kLittleEndianSignature);
        compact(kSystemVersion);
        // Takes number 0 in the string table, so each later "@" is the single byte 0x92 (-110).
        sharedString("@");
        object(root);
        return std::move(mOut);
    }

private:
    // Low byte first; a negative number keeps its two's complement bits, so -200 in two bytes is
    // 38 FF.
    void fixed(std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            mOut.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }

    // One byte from -110 to 127, else the 2-, 4- or 8-byte form; like the platform's writer,
    // -32768 takes the 4-byte form.
    void compact(std::int64_t v) {
        // 127 is the byte 7F, while 128 becomes 81 80 00.
        if (v >= kSmallestByteInt && v <= std::numeric_limits<std::int8_t>::max()) {
            mOut.push_back(static_cast<std::uint8_t>(v));
        } else if (v >= -std::numeric_limits<std::int16_t>::max() &&
                   v <= std::numeric_limits<std::int16_t>::max()) {
            mOut.push_back(kInt16);
            fixed(static_cast<std::uint64_t>(v), 2);
        } else if (v >= std::numeric_limits<std::int32_t>::min() &&
                   v <= std::numeric_limits<std::int32_t>::max()) {
            mOut.push_back(kInt32);
            fixed(static_cast<std::uint64_t>(v), 4);
        } else {
            mOut.push_back(kInt64);
            fixed(static_cast<std::uint64_t>(v), 8);
        }
    }

    // Entry 237 is written as 127, the last that fits one byte; entry 238 takes three.
    void reference(std::size_t index) {
        compact(static_cast<std::int64_t>(index) + kFirstReference);
    }

    void bytes(std::string_view data) {
        compact(static_cast<std::int64_t>(data.size()));
        mOut.insert(mOut.end(), data.begin(), data.end());
    }

    void sharedString(const std::string& text) {
        // The size is taken before the insertion, so a new text gets the next free number and a
        // known one keeps its own.
        const auto [known, added] = mStrings.emplace(text, mStrings.size());
        if (!added)
            return reference(known->second);
        mOut.push_back(kNew);
        bytes(text);
    }

    // Numbered twice: as an entry among the objects and, through its text, in the string table. A
    // first "c" is written 84 84 01 63.
    void cString(const std::string& text) {
        if (const auto known = mCStrings.find(text); known != mCStrings.end())
            return reference(known->second);
        mOut.push_back(kNew);
        mCStrings.emplace(text, mEntries++);
        sharedString(text);
    }

    // The class, then its superclasses up to one already written or the root.
    void classChain(std::string_view name) {
        // An empty name stands for the superclass of a root class, and nil ends the chain.
        if (name.empty()) {
            mOut.push_back(kNil);
            return;
        }
        if (const auto known = mClasses.find(name); known != mClasses.end())
            return reference(known->second);
        // The name must be one that findFoundationClass knows, as the result is dereferenced
        // untested.
        const FoundationClass& cls = *findFoundationClass(name);
        mOut.push_back(kNew);
        sharedString(std::string(cls.name));
        compact(cls.version);
        // Numbered before its superclass, as the parser does. The key is a view, so it is taken
        // from the class record and not from the argument.
        mClasses.emplace(cls.name, mEntries++);
        classChain(cls.superclass);
    }

    // Pairs with endObject(), with the object's groups between. In the first object of a stream,
    // the object is entry 0 and its class entry 1.
    void beginObject(ClassKind kind) {
        mOut.push_back(kNew);
        ++mEntries; // the object is numbered before its class
        classChain(foundationClassFor(kind).name);
    }

    void endObject() { mOut.push_back(kEndOfObject); }

    void count(std::size_t n) {
        sharedString("i");
        compact(static_cast<std::int64_t>(n));
    }

    // A value that no accessor claims is written as null.
    void object(const Value& value) {
        if (const bool* boolean = value.asBoolean())
            return integer(*boolean ? 1 : 0, 'c');
        if (const Integer* number = value.asInteger())
            return integer(number->value, number->objCType);
        if (const Real* number = value.asReal())
            return real(number->value, number->objCType);
        if (const std::string* text = value.asString())
            return string(*text);
        if (const Bytes* data = value.asData())
            return bytesObject(*data);
        if (const Array* elements = value.asArray())
            return array(*elements);
        if (const Dictionary* entries = value.asDictionary())
            return dictionary(*entries);
        beginObject(ClassKind::Null);
        endObject();
    }

    // The text goes inline and never enters the string table, so equal strings are stored again in
    // full.
    void string(const std::string& text) {
        beginObject(ClassKind::String);
        sharedString("+");
        bytes(text);
        endObject();
    }

    // The length is part of the type string, "[3c]" for three bytes, so the raw bytes follow
    // without a prefix.
    void bytesObject(const Bytes& data) {
        beginObject(ClassKind::Data);
        count(data.size());
        std::string type = "[";
        type += std::to_string(data.size());
        type += "c]";
        sharedString(type);
        mOut.insert(mOut.end(), data.begin(), data.end());
        endObject();
    }

    void array(const Array& elements) {
        beginObject(ClassKind::Array);
        count(elements.size());
        for (const Value& element : elements) {
            sharedString("@");
            object(element);
        }
        endObject();
    }

    // The count is of pairs, and each pair is two groups, key then value.
    void dictionary(const Dictionary& entries) {
        beginObject(ClassKind::Dictionary);
        count(entries.size());
        for (const auto& [key, element] : entries) {
            sharedString("@");
            string(key);
            sharedString("@");
            object(element);
        }
        endObject();
    }

    // An NSNumber: its type as a C string, then a group of that type with the value.
    void beginNumber(char letter) {
        const std::string type(1, letter);
        beginObject(ClassKind::Number);
        sharedString("*");
        cString(type);
        // cString() has already put this text in the string table, so this comes out as a
        // reference.
        sharedString(type);
    }

    void integer(std::int64_t v, char letter) {
        // Settled before beginNumber(), which writes the letter: 300 lettered 'c' goes out as 'q'.
        if (!letterHolds(letter, v))
            letter = 'q';
        beginNumber(letter);
        switch (letter) {
        // One-byte types are stored raw, without tags: -120 is the byte 88, which compact() would
        // have spread over three.
        case 'c':
        case 'C':
        case 'B':
            mOut.push_back(static_cast<std::uint8_t>(v));
            break;
        // 65535 is written as -1, one byte, and the parser's cast to 16 unsigned bits restores it.
        case 'S':
            // Unsigned values are written as the signed number of the same width and bits.
            compact(static_cast<std::int16_t>(v));
            break;
        case 'I':
        case 'L':
            compact(static_cast<std::int32_t>(v));
            break;
        default:
            compact(v);
        }
        endObject();
    }

    // The real tag does not tell the width; the reader takes it from the letter. As 'f', 0.5 is 83
    // 00 00 00 3F, while 3.0 is just 03 under either letter.
    void real(double v, char letter) {
        if (letter != 'f' || !floatHolds(v))
            letter = 'd';
        beginNumber(letter);
        if (const auto whole = wholeReal(v)) {
            compact(*whole);
        } else {
            mOut.push_back(kReal);
            if (letter == 'f')
                fixed(std::bit_cast<std::uint32_t>(static_cast<float>(v)), 4);
            else
                fixed(std::bit_cast<std::uint64_t>(v), 8);
        }
        endObject();
    }

    Bytes mOut;
    // Next number in the table that objects, classes and C strings share; each new one must
    // advance it once, or later references point to the wrong entry.
    std::size_t mEntries = 0;
    std::unordered_map<std::string, std::size_t> mStrings;
    std::unordered_map<std::string, std::size_t> mCStrings;
    std::unordered_map<std::string_view, std::size_t> mClasses;
};

} // namespace

// A fresh Writer per call starts both numberings at 0.
Bytes encode(const Value& value) { return Writer().run(value); }

} // namespace perch::typedstream
