// Hand-written byte vectors, after the annotated archives of the format notes: what the decoder
// reads from them and what the encoder writes for the same values.
#include "TypedStreamTestUtil.h"
#include "platform/typedstream/TypedStreamDecoder.h"
#include "platform/typedstream/TypedStreamEncoder.h"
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
using test::stream;

// A failed decode becomes text as well, so a test that compares the result shows the decoder's own
// message instead of a bare mismatch.
std::string decodedText(const Bytes& bytes) {
    const Result<Value> value = decode(bytes);
    return value ? render(value.value()) : "error: " + value.error().message();
}

// A root NSNumber as the archiver writes it; letter is its type, value the bytes of its value.
std::string numberBody(char letter, const std::string& value) {
    // The 97 before the value is a shared string reference. References start at 92 for string 0,
    // so 97 is string 5, after "@", NSNumber, NSValue, NSObject and "*". String 5 is the letter
    // itself, written just before as the text of the C string, so one letter sets both the
    // declared type and the type the value is read with.
    return R"(84 01 40 84 84 84 08 "NSNumber" 00 84 84 07 "NSValue" 00 84 84 08 "NSObject" 00 85
              84 01 2a 84 84 01 ")" +
           std::string(1, letter) + "\" 97 " + value + " 86";
}

Bytes number(char letter, const std::string& value) { return stream(numberBody(letter, value)); }

bool contains(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

// {k1: 1, k2: "v"}, numbered entry by entry as the format notes annotate it.
const char* const kAnnotatedDictionary = R"(
    84 01 "@"
    84
      84 84 0c "NSDictionary" 00
      84 84 08 "NSObject" 00
      85
      84 01 "i" 02
      92
        84 84 84 08 "NSString" 01 94
        84 01 "+" 02 "k2" 86
      92 84 96 97 01 "v" 86
      92 84 96 97 02 "k1" 86
      92 84
        84 84 08 "NSNumber" 00
        84 84 07 "NSValue" 00 94
        84 01 "*"
          84 84 01 "q"
        9b 01
        86
    86)";

// Shared strings and object entries are numbered apart, both from 92, and the position of a byte
// decides which table it means. In "92 84 96 97 01" the 92 is string 0 "@", 84 starts a new
// object, 96 is entry 4, the class NSString, and 97 is string 5 "+", followed by the length 1.
TEST(TypedStreamVectors, AnnotatedDictionaryNumbersBothTables) {
    const Bytes bytes = stream(kAnnotatedDictionary);
    // 16 bytes of header and 111 of body; a slip in the hand-written vector shows here before
    // anything is decoded.
    ASSERT_EQ(bytes.size(), 127u);
    // The pairs keep the order of the stream, "k2" before "k1", and render() does not sort them.
    EXPECT_EQ(decodedText(bytes), R"({"k2": "v", "k1": 1q})");

    const Result<Stream> read = readStream(bytes.data(), bytes.size());
    ASSERT_TRUE(read.ok()) << read.error().message();
    const Stream& s = read.value();
    EXPECT_EQ(s.strings, (std::vector<std::string>{"@", "NSDictionary", "NSObject", "i", "NSString",
                                                   "+", "NSNumber", "NSValue", "*", "q"}));
    // O: dictionary, its two classes, "k2", NSString, "v", "k1", the number, its two classes,
    // and the C string "q" whose text is the shared string S9.
    const std::string kinds = "occocoooccs";
    // Must stop the test on a mismatch, because the loop and the checks below index entries by
    // position.
    ASSERT_EQ(s.entries.size(), kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const char kind = std::holds_alternative<ObjectEntry>(s.entries[i])  ? 'o'
                          : std::holds_alternative<ClassEntry>(s.entries[i]) ? 'c'
                                                                             : 's';
        EXPECT_EQ(kind, kinds[i]) << "entry " << i;
    }
    EXPECT_EQ(std::get<CStringEntry>(s.entries[10]).text, 9u);
    // NSString and NSNumber's parent NSValue both end in 94, which is entry 2, NSObject. NSObject
    // itself ends in 85, so it has no superclass.
    EXPECT_EQ(std::get<ClassEntry>(s.entries[4]).superclass, std::optional<std::size_t>(2));
    EXPECT_EQ(std::get<ClassEntry>(s.entries[9]).superclass, std::optional<std::size_t>(2));
    EXPECT_EQ(std::get<ClassEntry>(s.entries[2]).superclass, std::nullopt);
}

// A C string whose text is a shared string written earlier as a type string ("84 95").
TEST(TypedStreamVectors, CStringTextSharedWithTypeString) {
    // The two 95 near the end both mean string 3, the "i" first written as the type of the pair
    // count. The one after 84 is the text of a new C string entry, the next is the type string of
    // the value 03. A reader that expects a new string after every 84 would go out of step here.
    const Bytes bytes = stream(R"(
        84 01 40 84 84 84 0c "NSDictionary" 00 84 84 08 "NSObject" 00 85 84 01 69 01
        92 84 84 84 08 "NSString" 01 94 84 01 2b 01 "n" 86
        92 84 84 84 08 "NSNumber" 00 84 84 07 "NSValue" 00 94 84 01 2a 84 95 95 03 86
        86)");
    EXPECT_EQ(decodedText(bytes), R"({"n": 3i})");
}

// One archive used in both directions: bytes must decode to value, and value must encode to
// exactly these bytes.
struct Documented {
    const char* name;
    Value value;
    Bytes bytes;
};

// Archives given byte for byte in the format notes: read as the value, and written exactly so.
TEST(TypedStreamVectors, DocumentedArchivesReadAndWriteByteForByte) {
    // In the second number of the array, "92 84 96 98 98 99 02 86", the two 98 differ in meaning:
    // the first is shared string 6, the type "*", the second is entry 6, the C string "q" of the
    // first number. 96 is entry 4, the class NSNumber, and 99 is string 7, the type "q" of the
    // value 2.
    const Documented cases[] = {
        {"NSNumber true", Value(true), number('c', "01")},
        {"NSNumber Int32 42", Value::integer(42, 'i'), number('i', "2a")},
        {"NSNumber Int64", Value::integer(-9000000000, 'q'),
         number('q', "87 00 e6 8e e7 fd ff ff ff")},
        {"NSString", Value("Hello, world"),
         stream(R"(84 01 40 84 84 84 08 "NSString" 01 84 84 08 "NSObject" 00 85
                   84 01 2b 0c "Hello, world" 86)")},
        {"empty NSArray", Value(Array{}),
         stream(R"(84 01 40 84 84 84 07 "NSArray" 00 84 84 08 "NSObject" 00 85 84 01 69 00 86)")},
        {"NSData", Value(Bytes{0xde, 0xad, 0xbe, 0xef, 0x00, 0x7f}),
         stream(R"(84 01 40 84 84 84 06 "NSData" 00 84 84 08 "NSObject" 00 85
                   84 01 69 06 84 04 5b 36 63 5d de ad be ef 00 7f 86)")},
        // The second number refers to the class and to the C string of the first.
        {"NSArray of numbers", Value(Array{Value::integer(1), Value::integer(2)}),
         stream(R"(84 01 40 84 84 84 07 "NSArray" 00 84 84 08 "NSObject" 00 85 84 01 69 02
                   92 84 84 84 08 "NSNumber" 00 84 84 07 "NSValue" 00 94
                      84 01 2a 84 84 01 71 99 01 86
                   92 84 96 98 98 99 02 86
                   86)")},
        {"NSNull in NSArray", Value(Array{Value(Null{})}),
         stream(R"(84 01 40 84 84 84 07 "NSArray" 00 84 84 08 "NSObject" 00 85 84 01 69 01
                   92 84 84 84 06 "NSNull" 00 94 86 86)")},
    };
    for (const auto& [name, value, bytes] : cases) {
        // A boolean is stored as a number of type 'c', so the archive of true reads back as 1c and
        // not as a boolean. The other cases come back as the value they were written from.
        EXPECT_EQ(decodedText(bytes), render(value == Value(true) ? Value::integer(1, 'c') : value))
            << name;
        EXPECT_EQ(encode(value), bytes) << name;
    }
    // The indexes are positions in the table above: 3 is the NSString, 4 the empty NSArray. A case
    // inserted before them moves both.
    EXPECT_EQ(cases[3].bytes.size(), 62u);
    EXPECT_EQ(cases[4].bytes.size(), 49u);
}

// letter is the type written into the archive, bytes the hex of the value alone, and decoded the
// text render() gives for the result.
struct NumberBytes {
    char letter;
    const char* bytes;
    const char* decoded;
};

// Compact integers are signed and then narrowed or widened to the type; 'c', 'C' and 'B' are
// raw bytes, never tags.
TEST(TypedStreamVectors, IntegersReadSignedThenConvertedToTheirType) {
    // One byte holds -110 to 127, so 92 is -110; 81, 82 and 87 announce two, four and eight bytes,
    // as in "81 91 00" for 0x0091 = 145. Conversion comes after reading: fd is -3, which as 'I' is
    // 2^32 - 3 = 4294967293. The eight-byte 'i' holds 2^32 + 1 and narrows to 1. For 'c' the byte
    // 81 is the value -127 and no tag.
    const NumberBytes cases[] = {
        {'q', "00", "0q"},
        {'q', "7f", "127q"},
        {'q', "92", "-110q"},
        {'q', "ea", "-22q"},
        {'q', "81 91 00", "145q"},
        {'q', "81 7b 02", "635q"},
        {'q', "82 03 d9 00 00", "55555q"},
        {'q', "82 fd 26 ff ff", "-55555q"},
        {'q', "87 00 e6 8e e7 fd ff ff ff", "-9000000000q"},
        {'Q', "fd", "18446744073709551613Q"},
        {'Q', "87 ff ff ff ff ff ff ff 7f", "9223372036854775807Q"},
        {'I', "fd", "4294967293I"},
        {'L', "82 ff ff ff ff", "4294967295L"},
        {'S', "fd", "65533S"},
        {'s', "81 00 80", "-32768s"},
        {'s', "82 ff 7f 00 00", "32767s"},
        {'i', "82 00 00 00 80", "-2147483648i"},
        {'i', "87 01 00 00 00 01 00 00 00", "1i"},
        {'l', "81 e8 03", "1000l"},
        {'c', "81", "-127c"},
        {'c', "85", "-123c"},
        {'c', "ff", "-1c"},
        {'C', "ff", "255C"},
        {'B', "01", "1B"},
    };
    for (const auto& [letter, bytes, decoded] : cases)
        EXPECT_EQ(decodedText(number(letter, bytes)), decoded) << letter << " " << bytes;
}

TEST(TypedStreamVectors, RealsReadInIntegerAndRawForms) {
    // 83 announces a raw number whose width follows the letter, four bytes for 'f' and eight for
    // 'd': 00 00 60 40 is 0x40600000, the float 3.5. Without 83 the bytes are a compact integer
    // converted to a real, so 82 80 01 4b 01 is 0x014b0180 = 21692800.
    const NumberBytes cases[] = {
        {'d', "82 80 01 4b 01", "21692800d"},
        {'f', "83 00 00 60 40", "3.5f"},
        {'d', "83 00 00 00 00 00 20 59 40", "100.5d"},
        {'f', "82 ff ff 00 00", "65535f"},
        {'d', "00", "0d"},
        {'d', "01", "1d"},
        {'d', "ea", "-22d"},
        {'d', "87 00 e6 8e e7 fd ff ff ff", "-9e+09d"},
        {'d', "83 00 00 00 00 00 00 f0 7f", "infd"},
        {'f', "83 00 00 80 ff", "-inff"},
    };
    for (const auto& [letter, bytes, decoded] : cases)
        EXPECT_EQ(decodedText(number(letter, bytes)), decoded) << letter << " " << bytes;
}

// letter is the type expected in the archive, which need not be the one value carries: an integer
// 300 of type 'c' is expected as 'q'.
struct Written {
    Value value;
    char letter;
    const char* bytes;
};

// What the encoder writes for numbers: the compact forms and thresholds of the platform, the
// type letter kept when it can hold the value.
TEST(TypedStreamVectors, NumbersWrittenInThePlatformsForms) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // -111 takes two bytes because its single byte 91 lies outside the one-byte range, and -32768
    // takes four although 16 bits could hold it. Unsigned values use the signed short form, so
    // 4294967295 as 'I' is ff. Among whole reals, 21692800 is exact as a float and goes out
    // compact, while 16777217 = 2^24 + 1 is not and goes out raw, as does 2^31, which is beyond a
    // signed 32-bit integer. Minus zero loses its sign.
    const Written cases[] = {
        {Value::integer(127), 'q', "7f"},
        {Value::integer(-110), 'q', "92"},
        {Value::integer(-111), 'q', "81 91 ff"},
        {Value::integer(128), 'q', "81 80 00"},
        {Value::integer(138), 'q', "81 8a 00"},
        {Value::integer(145), 'q', "81 91 00"},
        {Value::integer(635), 'q', "81 7b 02"},
        {Value::integer(-22), 'q', "ea"},
        {Value::integer(32767), 'q', "81 ff 7f"},
        {Value::integer(-32767), 'q', "81 01 80"},
        {Value::integer(-32768), 'q', "82 00 80 ff ff"},
        {Value::integer(55555), 'q', "82 03 d9 00 00"},
        {Value::integer(-55555), 'q', "82 fd 26 ff ff"},
        {Value::integer(2147483647), 'q', "82 ff ff ff 7f"},
        {Value::integer(2147483648), 'q', "87 00 00 00 80 00 00 00 00"},
        {Value::integer(-9000000000), 'q', "87 00 e6 8e e7 fd ff ff ff"},
        {Value::integer(42, 'i'), 'i', "2a"},
        {Value::integer(-3, 'Q'), 'Q', "fd"},
        {Value::integer(4294967295, 'I'), 'I', "ff"},
        {Value::integer(40000, 'S'), 'S', "81 40 9c"},
        {Value::integer(-127, 'c'), 'c', "81"},
        {Value::integer(255, 'C'), 'C', "ff"},
        {Value::integer(1, 'B'), 'B', "01"},
        {Value(true), 'c', "01"},
        {Value(false), 'c', "00"},
        // Letters that cannot hold the value, or are no integer letter, give way to 'q'.
        {Value::integer(300, 'c'), 'q', "81 2c 01"},
        {Value::integer(-1, 'I'), 'q', "ff"},
        {Value::integer(1LL << 40, 'i'), 'q', "87 00 00 00 00 00 01 00 00"},
        {Value::integer(7, 'x'), 'q', "07"},
        {Value::integer(7, 'd'), 'q', "07"},
        // Whole reals as compact integers; others raw; 'f' only when a float holds the value.
        {Value::real(21692800), 'd', "82 80 01 4b 01"},
        {Value::real(3.5, 'f'), 'f', "83 00 00 60 40"},
        {Value::real(100.5), 'd', "83 00 00 00 00 00 20 59 40"},
        {Value::real(65535, 'f'), 'f', "82 ff ff 00 00"},
        {Value::real(0), 'd', "00"},
        {Value::real(1), 'd', "01"},
        {Value::real(-0.0), 'd', "00"},
        {Value::real(16777217.0), 'd', "83 00 00 00 10 00 00 70 41"},
        {Value::real(2147483648.0), 'd', "83 00 00 00 00 00 00 e0 41"},
        {Value::real(0.1, 'f'), 'd', "83 9a 99 99 99 99 99 b9 3f"},
        {Value::real(1.5, 'q'), 'd', "83 00 00 00 00 00 00 f8 3f"},
        {Value::real(inf, 'f'), 'f', "83 00 00 80 7f"},
        {Value::real(-inf), 'd', "83 00 00 00 00 00 00 f0 ff"},
        {Value::real(nan), 'd', "83 00 00 00 00 00 00 f8 7f"},
    };
    // Whole archives are compared, so a wrong type letter fails as well as a wrong value.
    // Comparing bytes also lets the NaN case work, since NaN does not equal itself.
    for (const auto& [value, letter, bytes] : cases)
        EXPECT_EQ(encode(value), number(letter, bytes)) << render(value);
}

// An array of 240 new strings "s0".."s239", then one element that refers to object entry k.
// Entries: 0 the array, 1 and 2 its classes, 3 "s0", 4 NSString, then "s1".."s239" at 5..243.
Bytes arrayReferringTo(const std::string& reference) {
    // The count 81 f1 00 is 0xf1 = 241, the 240 strings and the final reference. "s0" is written
    // in full and brings in the class NSString as entry 4 and the type "+" as string 5, on which
    // the short form in the loop depends.
    std::string body = R"(84 01 40 84 84 84 07 "NSArray" 00 84 84 08 "NSObject" 00 85
                          84 01 69 81 f1 00
                          92 84 84 84 08 "NSString" 01 94 84 01 2b 02 "s0" 86)";
    for (int j = 1; j < 240; ++j) {
        std::string text = "s";
        text += std::to_string(j);
        // The length as a two-digit hex pair. One digit is enough because the texts run from "s1"
        // to "s239", 2 to 4 characters.
        const char length[] = {'0', static_cast<char>('0' + text.size()), 0};
        body += std::string(" 92 84 96 97 ") + length + " \"" + text + "\" 86";
    }
    // The 92 is the type "@" of the last element, reference stands where its object would, and the
    // closing 86 ends the array.
    return stream(body + " 92 " + reference + " 86");
}

struct ReferenceCase {
    const char* bytes;
    const char* target;
};

TEST(TypedStreamVectors, ReferenceNumbersInEveryForm) {
    // The entry is the signed number plus 110. 95 is -107 and gives 3; ff is -1 and gives 109; 81
    // 80 00 is 128 and gives 238. From "s1" on, entry n holds the string numbered n - 4, so 238 is
    // "s234".
    const ReferenceCase cases[] = {
        {"95", "s0"},               // entry 3
        {"ff", "s105"},             // entry 109
        {"00", "s106"},             // entry 110
        {"7f", "s233"},             // entry 237
        {"81 80 00", "s234"},       // entry 238
        {"81 85 00", "s239"},       // entry 243
        {"82 80 00 00 00", "s234"}, // a wider form than needed
        {"87 80 00 00 00 00 00 00 00", "s234"},
    };
    for (const auto& [bytes, target] : cases) {
        const Result<Value> value = decode(arrayReferringTo(bytes));
        ASSERT_TRUE(value.ok()) << bytes << ": " << value.error().message();
        // The pointer is used unchecked, which relies on the root of these bytes being an array;
        // the assertion above has already ruled out a failed decode.
        const Array& elements = *value.value().asArray();
        ASSERT_EQ(elements.size(), 241u);
        EXPECT_EQ(elements.back(), Value(target)) << bytes;
    }
    // The entries end at 243. 81 86 00 is 134 and gives 244, the first number past the end; the
    // second is far beyond it, and 81 00 80 is -32768, which gives a negative index.
    for (const char* outside : {"81 86 00", "82 00 00 01 00", "81 00 80"}) {
        const Result<Value> value = decode(arrayReferringTo(outside));
        ASSERT_FALSE(value.ok()) << outside;
        EXPECT_EQ(value.error().code, ErrorCode::BadReference) << outside;
    }
}

// More than 238 shared strings: the type strings "[0c]" to "[259c]" of data of every length.
TEST(TypedStreamVectors, SharedStringReferencesPastOneByte) {
    Array elements;
    // Each length needs a type string of its own, which is what fills the table. The fill byte is
    // the length modulo 256, so neighbouring elements differ in content too.
    for (std::size_t length = 0; length < 260; ++length)
        elements.emplace_back(Bytes(length, static_cast<std::uint8_t>(length)));
    // Has the length of an earlier element, so its type string must be written as a reference and
    // not a second time.
    elements.emplace_back(Bytes(250, 0xab));
    const Value value(elements);
    const Bytes bytes = encode(value);
    // The last data: count 250 after the "i" reference, then the reference to "[250c]", which
    // is shared string 5 + 250 = 255, written as 145.
    EXPECT_TRUE(contains(bytes, hex("95 81 fa 00 81 91 00 ab ab")));

    const Result<Stream> read = readStream(bytes.data(), bytes.size());
    ASSERT_TRUE(read.ok()) << read.error().message();
    // "@", NSArray, NSObject, "i" and NSData come first, then 260 type strings: 5 + 260 = 265. The
    // last element adds none, and "[250c]" stands at 5 + 250 = 255.
    EXPECT_EQ(read.value().strings.size(), 265u);
    EXPECT_EQ(read.value().strings[255], "[250c]");
    const Result<Value> decoded = decode(bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.error().message();
    // Checks the decoder's side of the wide references as well: a wrong type string would give an
    // element the wrong length.
    EXPECT_EQ(decoded.value(), value);
}

// As NumberBytes, with the bytes of value in big-endian order.
struct BigEndianCase {
    char letter;
    const char* bytes;
    const char* decoded;
};

TEST(TypedStreamVectors, BigEndianStreams) {
    const BigEndianCase cases[] = {
        {'i', "81 01 00", "256i"},
        {'s', "81 80 01", "-32767s"},
        {'S', "81 ff fe", "65534S"},
        {'q', "82 00 01 00 00", "65536q"},
        {'q', "87 ff ff ff fd e7 8e e6 00", "-9000000000q"},
        {'d', "83 40 59 20 00 00 00 00 00", "100.5d"},
        {'f', "83 40 60 00 00", "3.5f"},
        {'c', "81", "-127c"},
    };
    for (const auto& [letter, bytes, decoded] : cases) {
        // The word in the header gives the byte order: "typedstream" here, "streamtyped" in the
        // little-endian streams. The system version follows that order already, 03 e8 for 1000.
        Bytes data = hex(R"(04 0b "typedstream" 81 03 e8)");
        // The body can be shared with the little-endian tests because the lengths, versions and
        // references in numberBody() are single bytes; the order matters just for the value.
        const Bytes body = hex(numberBody(letter, bytes));
        data.insert(data.end(), body.begin(), body.end());
        EXPECT_EQ(decodedText(data), decoded) << letter << " " << bytes;
        const Result<Stream> read = readStream(data.data(), data.size());
        ASSERT_TRUE(read.ok());
        EXPECT_TRUE(read.value().bigEndian);
        EXPECT_EQ(read.value().systemVersion, 1000);
    }
}

TEST(TypedStreamVectors, GenericLayerKeepsEveryTypeOfValue) {
    // One top-level group per kind of value the generic layer keeps.
    const Bytes bytes = stream(R"(
        84 04 "iI+!" fd fd 85
        84 01 "%" 84 04 "atom"
        84 01 ":" 94
        84 0a "{?=c[2s]d}" 81 00 81 80 ff 83 00 00 00 00 00 00 e0 3f
        84 04 "[3c]" 01 02 03
        84 01 "*" 84 94
        84 01 "#" 84 84 06 "MyBase" 07 85
        99 93)");
    // Read without decode(), since these groups are no archived root object but bare typed values.
    const Result<Stream> read = readStream(bytes.data(), bytes.size());
    ASSERT_TRUE(read.ok()) << read.error().message();
    const Stream& s = read.value();
    // Each type string opens one group, whether new or referred to. The closing "99 93" is a group
    // too: string 7 is "#", entry 1 is the class MyBase.
    ASSERT_EQ(s.groups.size(), 8u);

    // One type string can describe several values. 'i' and 'I' both read fd as -3, and 'I' turns
    // it into 4294967293; 85 is the nil object for '+', and '!' takes no bytes at all but still
    // fills a place.
    const auto& first = s.groups[0].values;
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(std::get<std::int64_t>(first[0].value), -3);
    EXPECT_EQ(std::get<std::int64_t>(first[1].value), 4294967293);
    EXPECT_TRUE(std::holds_alternative<Nil>(first[2].value));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(first[3].value));

    // The selector's 94 refers to string 2, the "atom" written for the '%' group before it, so
    // both groups lead to one shared string.
    EXPECT_EQ(s.strings[std::get<StringRef>(s.groups[1].values[0].value).index], "atom");
    EXPECT_EQ(s.strings[std::get<StringRef>(s.groups[2].values[0].value).index], "atom");

    // The structure is split by its type string: 'c' takes the raw byte 81 as -127, "[2s]" takes
    // 00 and 81 80 ff, which is 0xff80 = -128, and 'd' takes the raw 0.5. Reading that first 81 as
    // a tag would shift all that follows.
    const auto& fields = std::get<std::vector<Item>>(s.groups[3].values[0].value);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(std::get<std::int64_t>(fields[0].value), -127);
    const auto& shorts = std::get<std::vector<Item>>(fields[1].value);
    ASSERT_EQ(shorts.size(), 2u);
    EXPECT_EQ(std::get<std::int64_t>(shorts[0].value), 0);
    EXPECT_EQ(std::get<std::int64_t>(shorts[1].value), -128);
    EXPECT_EQ(std::get<double>(fields[2].value), 0.5);

    // An array of 'c' is kept as one string of bytes, unlike the array of shorts above, which
    // becomes a list of items.
    EXPECT_EQ(std::get<std::string>(s.groups[4].values[0].value), std::string("\x01\x02\x03"));

    // A C string takes two steps to resolve: the value names an entry, and the entry names a
    // shared string.
    const auto cstring = std::get<EntryRef>(s.groups[5].values[0].value);
    EXPECT_EQ(s.strings[std::get<CStringEntry>(s.entries[cstring.index]).text], "atom");

    const auto cls = std::get<EntryRef>(s.groups[6].values[0].value);
    const auto& base = std::get<ClassEntry>(s.entries[cls.index]);
    EXPECT_EQ(s.strings[base.name], "MyBase");
    EXPECT_EQ(base.version, 7);
    EXPECT_EQ(base.superclass, std::nullopt);
    // The second '#' group refers to the class by number and must give the same entry, not a copy
    // of it.
    EXPECT_EQ(std::get<EntryRef>(s.groups[7].values[0].value), cls);
}

} // namespace
} // namespace perch::typedstream
