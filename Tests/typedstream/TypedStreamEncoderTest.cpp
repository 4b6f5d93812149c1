// The encoder: what it writes reads back equal, with the tables shared as the platform shares
// them.
#include "platform/typedstream/TypedStreamEncoder.h"
#include "TypedStreamTestUtil.h"
#include "platform/typedstream/TypedStreamDecoder.h"
#include "platform/typedstream/TypedStreamReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace perch::typedstream {
namespace {

using test::hex;
using test::render;

Value roundTrip(const Value& value) {
    // A failed decode is an EXPECT, since ASSERT cannot be used in a function that returns a
    // value. The test then goes on with a default Value.
    const Result<Value> decoded = decode(encode(value));
    EXPECT_TRUE(decoded.ok()) << render(value) << ": " << decoded.error().message();
    return decoded ? decoded.value() : Value();
}

std::size_t occurrences(const Bytes& haystack, const Bytes& needle) {
    // The search resumes one byte after the start of each match, so overlapping matches count too.
    std::size_t count = 0;
    for (auto at = haystack.begin();
         (at = std::search(at, haystack.end(), needle.begin(), needle.end())) != haystack.end();
         ++at)
        ++count;
    return count;
}

// A settings record of the kind the main application archives.
Value settingsRecord() {
    // Four jobs, numbered -1 to 2; TablesAreShared counts on that number. The records mix numbers
    // with the letters 'i', 'c' and the default 'q', and booleans, which are written as 'c'.
    // Adding another letter here changes the C string count expected there.
    Array jobs;
    for (int job = -1; job < 3; ++job)
        jobs.emplace_back(Dictionary{
            {"ZBMenu_Num", Value::integer(job, 'i')},
            {"ZBMenu_TitleStr", Value("Job " + std::to_string(job) + " \xe2\x80\x94 Scan")},
            {"ZBMenu_FuncType", Value::integer(job + 1)},
            {"ZBMenu_FuncIcnsPath", Value("/Applications/Mail.app")},
            {"ZBMenu_BtnState", Value::integer(1, 'i')},
        });
    return Value(Dictionary{
        {"ZB_IsModal", Value(false)},
        {"ZB_AppState", Value::integer(306, 'i')},
        {"ZB_StartAppPlugInScn", Value(true)},
        {"ZB_ShowIcnLogInPC", Value::integer(1, 'c')},
        {"ZB_JobMdlArray", Value(jobs)},
    });
}

TEST(TypedStreamEncoder, ValuesRoundTripWithTheirTypeLetters) {
    // Mostly the ends of what each letter holds, where a wrong width or sign would show. Values
    // are kept as signed 64-bit numbers, so the 'Q' cases with negative numbers check that the
    // bits come back the same. 0.1f fits 'f' exactly and keeps its letter, unlike 0.1 in the
    // widening test below. Booleans are left out because they do not come back as booleans.
    const Value cases[] = {
        Value(Null{}),
        Value(""),
        Value(std::string("nul\0inside", 10)),
        Value("\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a \xf0\x9f\x98\x80 \xf0\x9d\x90\x80"),
        Value(std::string(300, 'x')),
        Value(Bytes{}),
        Value(Bytes(70000, 0x5a)),
        Value(Array{}),
        Value(Dictionary{}),
        Value::integer(0),
        Value::integer(std::numeric_limits<std::int64_t>::min()),
        Value::integer(std::numeric_limits<std::int64_t>::max()),
        Value::integer(-128, 'c'),
        Value::integer(127, 'c'),
        Value::integer(0, 'C'),
        Value::integer(255, 'C'),
        Value::integer(255, 'B'),
        Value::integer(-32768, 's'),
        Value::integer(32767, 's'),
        Value::integer(65535, 'S'),
        Value::integer(std::numeric_limits<std::int32_t>::min(), 'i'),
        Value::integer(std::numeric_limits<std::int32_t>::max(), 'l'),
        Value::integer(std::numeric_limits<std::uint32_t>::max(), 'I'),
        Value::integer(std::numeric_limits<std::uint32_t>::max(), 'L'),
        Value::integer(std::numeric_limits<std::int64_t>::min(), 'Q'),
        Value::integer(-1, 'Q'),
        Value::real(0.1),
        Value::real(-2.5e-300),
        Value::real(1e300),
        Value::real(std::numeric_limits<double>::denorm_min()),
        Value::real(-1e10),
        Value::real(0.1f, 'f'),
        Value::real(std::numeric_limits<float>::max(), 'f'),
        Value::real(-2147483648.0),
        Value::real(std::numeric_limits<double>::infinity(), 'f'),
        *settingsRecord().find("ZB_JobMdlArray"),
        Value(Array{Value(Array{Value(Array{Value(Dictionary{{"deep", Value(Null{})}})})})}),
    };
    for (const Value& value : cases) {
        const Value back = roundTrip(value);
        EXPECT_EQ(back, value) << render(value);
        // The rendered text carries the type letter, so a number that came back with the right
        // value but another letter shows up here.
        EXPECT_EQ(render(back), render(value));
    }
}

TEST(TypedStreamEncoder, BooleansComeBackAsCharNumbers) {
    EXPECT_EQ(render(roundTrip(Value(true))), "1c");
    EXPECT_EQ(render(roundTrip(Value(false))), "0c");
    // Inside a record as well: the boolean is now a number with the letter 'c', and toBool() still
    // reads it, so callers need not know which of the two they hold.
    const Value record = roundTrip(settingsRecord());
    EXPECT_EQ(render(*record.find("ZB_IsModal")), "0c");
    EXPECT_TRUE(record.find("ZB_StartAppPlugInScn")->toBool());
    EXPECT_FALSE(record.find("ZB_IsModal")->toBool());
}

TEST(TypedStreamEncoder, TypeLettersThatCannotHoldTheValueBecomeWider) {
    struct Case {
        Value value;
        const char* decoded;
    };
    // Integers fall back to 'q' and reals to 'd'. 300 is over the 127 of 'c', and 2147483648 is
    // one over the largest 'i'. 0.1 has no exact float and would change its value as 'f'. A letter
    // that is no integer type, or an integer letter on a real, falls back the same way.
    const Case cases[] = {
        {Value::integer(300, 'c'), "300q"},
        {Value::integer(-1, 'C'), "-1q"},
        {Value::integer(70000, 's'), "70000q"},
        {Value::integer(-1, 'S'), "-1q"},
        {Value::integer(1LL << 31, 'i'), "2147483648q"},
        {Value::integer(1LL << 32, 'I'), "4294967296q"},
        {Value::integer(5, 'z'), "5q"},
        {Value::real(0.1, 'f'), "0.1d"},
        {Value::real(1e300, 'f'), "1e+300d"},
        {Value::real(2.5, 'i'), "2.5d"},
    };
    for (const auto& [value, decoded] : cases)
        EXPECT_EQ(render(roundTrip(value)), decoded);
}

TEST(TypedStreamEncoder, NotANumberStaysNotANumber) {
    for (const char letter : {'d', 'f'}) {
        // Kept apart from the round trip cases because NaN is unequal to itself, so comparing the
        // values would fail even when the encoder is right.
        const Value back = roundTrip(Value::real(std::numeric_limits<double>::quiet_NaN(), letter));
        ASSERT_NE(back.asReal(), nullptr);
        EXPECT_TRUE(std::isnan(back.asReal()->value));
        EXPECT_EQ(back.asReal()->objCType, letter);
    }
}

TEST(TypedStreamEncoder, TablesAreShared) {
    const Bytes bytes = encode(settingsRecord());
    // The header is 16 bytes: the version, the length 0b, eleven letters, and 81 with a two-byte
    // number. The size is checked first because taking 16 bytes from a shorter result would run
    // past its end.
    EXPECT_EQ(bytes.size() >= 16 ? Bytes(bytes.begin(), bytes.begin() + 16) : Bytes{},
              hex(R"(04 0b "streamtyped" 81 e8 03)"));
    // Each class name is written once and referred to after; strings are objects, written at
    // each use.
    for (const char* once :
         {"NSDictionary", "NSArray", "NSNumber", "NSValue", "NSString", "NSObject"})
        EXPECT_EQ(occurrences(bytes, hex(std::string("\"") + once + "\"")), 1u) << once;
    // One for each of the four jobs, though the key is the same.
    EXPECT_EQ(occurrences(bytes, hex(R"("ZBMenu_Num")")), 4u);
    // The type strings "i" and "c" are written new once each, and so are the C strings of the
    // objCTypes, whose texts refer to them.
    const Result<Stream> read = readStream(bytes.data(), bytes.size());
    ASSERT_TRUE(read.ok()) << read.error().message();
    const Stream& s = read.value();
    // Sorted copies put equal strings side by side, so adjacent_find returns the end just when no
    // shared string was written twice.
    std::vector<std::string> strings = s.strings;
    std::sort(strings.begin(), strings.end());
    EXPECT_EQ(std::adjacent_find(strings.begin(), strings.end()), strings.end());
    std::size_t cstrings = 0;
    std::size_t classes = 0;
    // holds_alternative gives a bool, which adds 1 for an entry of that kind and 0 for the others.
    for (const Entry& entry : s.entries) {
        cstrings += std::holds_alternative<CStringEntry>(entry);
        classes += std::holds_alternative<ClassEntry>(entry);
    }
    EXPECT_EQ(cstrings, 3u); // "c", "i", "q"
    EXPECT_EQ(classes, 6u);  // the six class names above
}

TEST(TypedStreamEncoder, SharedSubtreesAreWrittenInFull) {
    const Value shared(Array{Value("leaf"), Value::integer(3)});
    // A Value copied into the tree three times is three equal subtrees, with nothing to say they
    // were one. The encoder shares strings of the tables, not objects, so "leaf" appears three
    // times in the bytes.
    const Value tree(Array{shared, shared, shared});
    const Bytes bytes = encode(tree);
    EXPECT_EQ(occurrences(bytes, hex(R"("leaf")")), 3u);
    EXPECT_EQ(roundTrip(tree), tree);
}

} // namespace
} // namespace perch::typedstream
