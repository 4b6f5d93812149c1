// Splitting type-encoding strings into types.
#include "platform/typedstream/TypeEncoding.h"

#include <gtest/gtest.h>

#include <string>

namespace perch::typedstream {
namespace {

// The parsed types written back in a canonical form: arrays as [N t], structs as {t t}.
std::string show(const TypeList& types) {
    // Calls itself for the members of arrays and structs, so "[2[3i]]c" becomes "[2 [3 i]] c".
    // Struct names are not shown: "{CGSize=dd}" and "{dd}" both give "{d d}", and a struct without
    // fields gives "{}".
    std::string out;
    for (const TypeNode& type : types) {
        // The space goes before each type but the first, at each level anew, so no level ends in
        // one.
        if (!out.empty())
            out += ' ';
        if (type.letter == '[')
            out += '[' + std::to_string(type.count) + ' ' + show(type.members) + ']';
        else if (type.letter == '{')
            out += '{' + show(type.members) + '}';
        else
            out += type.letter;
    }
    return out;
}

struct GoodCase {
    const char* text;
    const char* parsed;
};

TEST(TypeEncoding, SplitsTypeStrings) {
    const GoodCase cases[] = {
        {"@", "@"},
        {"iI", "i I"},
        {"iiifffi", "i i i f f f i"},
        {"cCBsSiIlLqQfd+*%:#@!", "c C B s S i I l L q Q f d + * % : # @ !"},
        {"[6c]", "[6 c]"},
        {"[0c]", "[0 c]"},
        {"[12i]", "[12 i]"},
        {"{CGSize=dd}", "{d d}"},
        {"{_NSSize=ff}@", "{f f} @"},
        {"{dd}", "{d d}"},
        {"{?=}", "{}"},
        {"{?=i[2{_NSPoint=ff}]}", "{i [2 {f f}]}"},
        {"[2[3i]]c", "[2 [3 i]] c"},
    };
    for (const auto& [text, parsed] : cases) {
        // The second argument is the nesting limit, here well above what the cases need.
        const Result<TypeList> types = parseTypes(text, 8);
        ASSERT_TRUE(types.ok()) << text << ": " << types.error().message();
        EXPECT_EQ(show(types.value()), parsed) << text;
    }
}

// The text is a std::string, not a const char* as in GoodCase, because the nine-level struct is
// put together at run time.
struct BadCase {
    std::string text;
    ErrorCode code;
};

TEST(TypeEncoding, RefusesMalformedAndUnsupportedTypes) {
    const BadCase cases[] = {
        {"", ErrorCode::BadTypeString},
        {"x", ErrorCode::BadTypeString},
        {"iv", ErrorCode::BadTypeString},
        {"[c]", ErrorCode::BadTypeString},
        {"[3c", ErrorCode::BadTypeString},
        {"[3]", ErrorCode::BadTypeString},
        {"[3ci]", ErrorCode::BadTypeString},
        {"[4294967296c]", ErrorCode::BadTypeString},
        {"[99999999999999999999999c]", ErrorCode::BadTypeString},
        {"{CGSize=dd", ErrorCode::BadTypeString},
        {"{CGSize}", ErrorCode::BadTypeString},
        {"]", ErrorCode::BadTypeString},
        {"(?=ic)", ErrorCode::UnsupportedType},
        {"^i", ErrorCode::UnsupportedType},
        {"b4", ErrorCode::UnsupportedType},
        {std::string(9, '{') + "i" + std::string(9, '}'), ErrorCode::TooDeep},
        {"[1[1[1[1[1[1[1[1[1i]]]]]]]]]", ErrorCode::TooDeep},
    };
    // The code tells three refusals apart: text that is no type list, known types that are not
    // supported, and nesting over the limit. The count 4294967296 is 2^32, one more than 32 bits
    // hold; the 23-digit one does not fit 64 bits either. Both TooDeep cases have nine levels
    // against a limit of eight.
    for (const auto& [text, code] : cases) {
        const Result<TypeList> types = parseTypes(text, 8);
        ASSERT_FALSE(types.ok()) << text;
        EXPECT_EQ(types.error().code, code) << text << ": " << types.error().message();
    }
}

TEST(TypeEncoding, NestingUpToTheLimitIsAccepted) {
    // Eight arrays around the "i": exactly the limit, one level fewer than the refused case above.
    const Result<TypeList> types = parseTypes("[1[1[1[1[1[1[1[1i]]]]]]]]", 8);
    ASSERT_TRUE(types.ok());
    EXPECT_EQ(show(types.value()), "[1 [1 [1 [1 [1 [1 [1 [1 i]]]]]]]]");
}

TEST(TypeEncoding, IntegerLetters) {
    for (char letter : std::string("cCBsSiIlLqQ"))
        EXPECT_TRUE(isIntegerLetter(letter)) << letter;
    // The length is given so that the NUL at the end is tested as the twelfth letter. A lookup by
    // strchr, for one, would find it as the terminator of its own list.
    for (char letter : std::string("fd+*@#:%![{\0", 12))
        EXPECT_FALSE(isIntegerLetter(letter)) << letter;
}

} // namespace
} // namespace perch::typedstream
