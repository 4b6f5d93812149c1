// Malformed and hostile input: every case ends in a clear error, at once and without harm.
#include "TypedStreamTestUtil.h"
#include "platform/typedstream/TypedStreamDecoder.h"
#include "platform/typedstream/TypedStreamEncoder.h"
#include "platform/typedstream/TypedStreamReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace perch::typedstream {
namespace {

using test::hex;
using test::render;
using test::stream;

// An NSArray root up to its count. S: "@", NSArray, NSObject, "i"; O: the array, its classes.
const std::string kArrayHead =
    R"(84 01 40 84 84 84 07 "NSArray" 00 84 84 08 "NSObject" 00 85 84 01 69 )";
// Its first element, the string "a": object 3, class NSString 4; S: NSString, "+".
const std::string kStringElement = R"( 92 84 84 84 08 "NSString" 01 94 84 01 2b 01 "a" 86)";
// A root NSString up to its "+" group's value.
const std::string kStringHead =
    R"(84 01 40 84 84 84 08 "NSString" 01 84 84 08 "NSObject" 00 85 84 01 2b )";
// A root NSNumber up to its C string. S: "@", NSNumber, NSValue, NSObject, "*".
const std::string kNumberHead =
    R"(84 01 40 84 84 84 08 "NSNumber" 00 84 84 07 "NSValue" 00 84 84 08 "NSObject" 00 85
       84 01 2a )";

// The reference byte for table index k below 238.
std::string ref(int k) {
    // References are stored as the index less 110 in a signed byte: index 0 is 92, 3 is 95, and
    // 127 wraps round to 11. Index 237 gives 7f; 238 would give 80, which is a reserved tag, hence
    // the bound. Objects and shared strings are numbered separately, so the same byte means
    // different things depending on where it stands.
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto byte = static_cast<unsigned>((k - 110) & 0xff);
    return std::string(" ") + kDigits[byte >> 4] + kDigits[byte & 15];
}

// A new shared string: 84, its length, its text.
std::string newShared(const std::string& text) {
    // Lengths up to 127 take one byte. Longer ones take 81 and two bytes, the low one first: 772
    // letters give "81 04 03". The text must not be longer than two bytes can tell.
    const std::size_t n = text.size();
    char length[32];
    if (n < 128)
        std::snprintf(length, sizeof length, "%02zx", n);
    else
        std::snprintf(length, sizeof length, "81 %02zx %02zx", n & 0xff, n >> 8);
    return std::string("84 ") + length + " \"" + text + "\"";
}

// "[1[1...i]...]" with levels arrays.
std::string nestedArrayType(int levels) {
    // Two levels give "[1[1i]]". Each level adds three characters, so 257 levels make 772 and need
    // the long form of newShared().
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "[1";
    return text + "i" + std::string(static_cast<std::size_t>(levels), ']');
}

// The bytes are complete streams, header included, so a case can also damage the header itself.
struct Case {
    const char* name;
    Bytes bytes;
    ErrorCode code;
};

void expectRefused(const Case& c, const Limits& limits = {}) {
    // A stream that decodes after all ends this helper but not the calling test, whose loop goes
    // on to its next case. The name in the messages tells which one failed.
    const Result<Value> value = decode(c.bytes, limits);
    ASSERT_FALSE(value.ok()) << c.name << " decoded as " << render(value.value());
    EXPECT_EQ(value.error().code, c.code) << c.name << ": " << value.error().message();
}

TEST(TypedStreamMalformed, BadHeaders) {
    // Written with hex() because the header is what is tested, where stream() would put a good one
    // in front. The last case is such a good header with nothing after it: it can be read, but
    // holds no object to decode.
    const Case cases[] = {
        {"empty", Bytes{}, ErrorCode::Truncated},
        {"version only", hex("04"), ErrorCode::Truncated},
        {"signature cut", hex(R"(04 0b "stream")"), ErrorCode::Truncated},
        {"system version cut", hex(R"(04 0b "streamtyped" 81 e8)"), ErrorCode::Truncated},
        {"version 3", hex(R"(03 0b "streamtyped" 81 e8 03)"), ErrorCode::UnsupportedVersion},
        {"version 5", hex(R"(05 0b "streamtyped" 81 e8 03)"), ErrorCode::BadHeader},
        {"keyed archive", hex(R"("bplist00" 00 00 00 00 00 00 00 00)"), ErrorCode::BadHeader},
        {"other signature", hex(R"(04 0b "streamtypes" 81 e8 03)"), ErrorCode::BadHeader},
        {"signature length", hex(R"(04 0c "streamtyped!" 81 e8 03)"), ErrorCode::BadHeader},
        {"reserved system version", hex(R"(04 0b "streamtyped" 88)"), ErrorCode::ReservedTag},
        {"no group", stream(""), ErrorCode::NotAnObject},
    };
    for (const Case& c : cases)
        expectRefused(c);
}

TEST(TypedStreamMalformed, TagsOutOfPlace) {
    // A tag is judged by where it stands: 86 properly ends an object, but is misplaced as an
    // element or at top level. Reserved tags get a code of their own wherever they stand.
    const Case cases[] = {
        {"reserved 80 as type string", stream("80"), ErrorCode::ReservedTag},
        {"reserved 88 as type string", stream("88"), ErrorCode::ReservedTag},
        {"reserved 91 as type string", stream("91"), ErrorCode::ReservedTag},
        {"reserved tag as object", stream("84 01 40 8a"), ErrorCode::ReservedTag},
        {"reserved tag as count", stream(kArrayHead + "90"), ErrorCode::ReservedTag},
        {"reserved tag as class version", stream(R"(84 01 40 84 84 84 01 "A" 8f)"),
         ErrorCode::ReservedTag},
        {"end of object at top level", stream("86"), ErrorCode::MisplacedTag},
        {"end of object after the root", stream(kStringHead + R"(01 "a" 86 86)"),
         ErrorCode::MisplacedTag},
        {"real tag as object", stream("84 01 40 83"), ErrorCode::MisplacedTag},
        {"new tag as count", stream(kArrayHead + "84"), ErrorCode::MisplacedTag},
        {"end tag as element", stream(kArrayHead + "01 92 86"), ErrorCode::MisplacedTag},
        {"object without class", stream("84 01 40 84 85"), ErrorCode::MisplacedTag},
        {"class without name", stream("84 01 40 84 84 85 00"), ErrorCode::MisplacedTag},
        {"C string without text", stream(kNumberHead + "84 85"), ErrorCode::MisplacedTag},
    };
    for (const Case& c : cases)
        expectRefused(c);
}

TEST(TypedStreamMalformed, ReferencesOutOfRangeOrOfTheWrongKind) {
    // The index is the stored number plus 110. 81 00 ff is -256, so index -146 lies below the
    // table; 81 00 10 is 4096, so index 4206 lies far above it. In the case at the 64-bit limit
    // the stored number is six below 2^63, and adding 110 would overflow a signed 64-bit number.
    // An index in range but of the wrong kind gets a different code, except for a class that names
    // itself as an ancestor while its chain is still being read.
    const Case cases[] = {
        {"type string before any", stream("93"), ErrorCode::BadReference},
        {"type string past the table", stream("84 01 40 84 84 84 01 \"A\" 00 85 96"),
         ErrorCode::BadReference},
        {"below the first entry", stream("81 00 ff"), ErrorCode::BadReference},
        {"object before any", stream("84 01 40 92"), ErrorCode::BadReference},
        {"class past the table", stream("84 01 40 84 93"), ErrorCode::BadReference},
        {"object far past the table", stream(kArrayHead + "01 92 81 00 10"),
         ErrorCode::BadReference},
        {"object at the 64-bit limit", stream(kArrayHead + "01 92 87 fa ff ff ff ff ff ff 7f"),
         ErrorCode::BadReference},
        {"object naming a class", stream(kArrayHead + "01 92" + ref(1) + " 86"),
         ErrorCode::WrongReferenceKind},
        {"class naming an object", stream("84 01 40 84" + ref(0)), ErrorCode::WrongReferenceKind},
        {"C string naming a class", stream(kNumberHead + ref(1)), ErrorCode::WrongReferenceKind},
        {"class chain that loops",
         stream(R"(84 01 40 84 84 84 01 "A" 00 84 84 01 "B" 00)" + ref(1)),
         ErrorCode::BadReference},
    };
    for (const Case& c : cases)
        expectRefused(c);
}

TEST(TypedStreamMalformed, LengthsAndCounts) {
    // Lengths are signed, so ff is -1 and 82 00 00 00 80 is negative. Sizes that the input cannot
    // back must be refused without first reserving memory for them. The raw bytes run out of
    // input, but empty fields and empty structs take no input at all, so the item limit is what
    // stops them.
    const Case cases[] = {
        {"negative string length", stream(kStringHead + "ff"), ErrorCode::BadLength},
        {"string past the end", stream(kStringHead + R"(05 "ab")"), ErrorCode::Truncated},
        {"2 GiB string", stream(kStringHead + "82 ff ff ff 7f"), ErrorCode::Truncated},
        {"huge 64-bit length", stream(kStringHead + "87 00 00 00 00 00 00 00 40"),
         ErrorCode::Truncated},
        {"negative shared string", stream("84 82 00 00 00 80"), ErrorCode::BadLength},
        {"2 GiB shared string", stream("84 82 ff ff ff 7f"), ErrorCode::Truncated},
        {"4 GiB of raw bytes", stream(R"(84 0d "[4294967295c]" 00)"), ErrorCode::Truncated},
        {"4 G integers", stream(R"(84 0d "[4294967295i]" 00)"), ErrorCode::TooManyItems},
        {"4 G empty fields", stream(R"(84 0d "[4294967295!]")"), ErrorCode::TooManyItems},
        {"4 G empty structs", stream(R"(84 10 "[4294967295{?=}]")"), ErrorCode::TooManyItems},
        {"count too long", stream(R"(84 0e "[99999999999i]" 00)"), ErrorCode::BadTypeString},
        {"negative array count", stream(kArrayHead + "ff 86"), ErrorCode::BadLength},
    };
    for (const Case& c : cases)
        expectRefused(c);
}

TEST(TypedStreamMalformed, TypeStrings) {
    // The union is quoted with a longer raw string delimiter because its text contains a closing
    // parenthesis followed by a quote, which would end a plain one.
    const Case cases[] = {
        {"nil", stream("85"), ErrorCode::BadTypeString},
        {"empty", stream("84 00"), ErrorCode::BadTypeString},
        {"unknown letter", stream(R"(84 01 "v")"), ErrorCode::BadTypeString},
        {"unbalanced", stream(R"(84 03 "[2i" 01 02)"), ErrorCode::BadTypeString},
        {"union", stream(R"x(84 06 "(?=ic)" 00 00 00 00)x"), ErrorCode::UnsupportedType},
        {"pointer", stream(R"(84 02 "^i" 00)"), ErrorCode::UnsupportedType},
        {"nested past the limit", stream(newShared(nestedArrayType(257))), ErrorCode::TooDeep},
    };
    for (const Case& c : cases)
        expectRefused(c);
}

// count arrays each holding the next; the innermost is empty.
Bytes nestedArrays(int count) {
    // After the root's count, each array is 92 for the type "@", 84 for a new object, ref(1) for
    // the class NSArray, ref(3) for the type string "i", and its count. The first reference goes
    // to the objects, the second to the shared strings.
    std::string body = kArrayHead + "01";
    for (int i = 1; i < count; ++i)
        body += " 92 84" + ref(1) + ref(3) + " 01";
    body += " 92 84" + ref(1) + ref(3) + " 00 86";
    // The innermost array closed itself above. These close the count - 1 arrays around it and the
    // last 86 closes the root, so the stream has count + 1 arrays in all.
    for (int i = 1; i < count; ++i)
        body += " 86";
    return stream(body + " 86");
}

TEST(TypedStreamMalformed, DepthBombs) {
    // 10000 levels would risk the stack of a reader that recursed without a bound; 300 are just
    // beyond what the default limit allows for these arrays. The third case shows that a caller's
    // lower limit is kept.
    expectRefused({"10000 nested arrays", nestedArrays(10000), ErrorCode::TooDeep});
    expectRefused({"300 nested arrays", nestedArrays(300), ErrorCode::TooDeep});
    expectRefused({"30 nested arrays, limit 20", nestedArrays(30), ErrorCode::TooDeep},
                  Limits{.maxDepth = 20});

    const Result<Value> deep = decode(nestedArrays(200));
    ASSERT_TRUE(deep.ok()) << deep.error().message();
    const Value* level = &deep.value();
    int depth = 0;
    // Each array has one element at most, so following the first one reaches the bottom. The root
    // is not counted: 200 steps lead through 201 arrays.
    while (!level->asArray()->empty()) {
        level = &level->asArray()->front();
        ++depth;
    }
    EXPECT_EQ(depth, 200);

    // The mapping has its own bound: a stream read with a larger one.
    const Bytes bytes = nestedArrays(100); // 101 arrays
    const Result<Stream> read = readStream(bytes.data(), bytes.size());
    ASSERT_TRUE(read.ok());
    // The root counts as a level, so 101 arrays need a limit of 101 and fail with 100.
    EXPECT_EQ(objectValue(read.value(), 0, Limits{.maxDepth = 100}).error().code,
              ErrorCode::TooDeep);
    EXPECT_TRUE(objectValue(read.value(), 0, Limits{.maxDepth = 101}).ok());
}

TEST(TypedStreamMalformed, CyclesReadButDoNotDecode) {
    const Case cases[] = {
        {"array containing itself", stream(kArrayHead + "01 92" + ref(0) + " 86"),
         ErrorCode::Cycle},
        {"array in array containing the outer one",
         stream(kArrayHead + "01 92 84" + ref(1) + ref(3) + " 01 92" + ref(0) + " 86 86"),
         ErrorCode::Cycle},
    };
    for (const Case& c : cases) {
        // Reading keeps references as indexes into the table, where a loop does no harm. Expanding
        // them into a tree would not end, so the refusal comes in decoding.
        EXPECT_TRUE(readStream(c.bytes.data(), c.bytes.size()).ok()) << c.name;
        expectRefused(c);
    }
}

TEST(TypedStreamMalformed, SharedObjectsDecodeToCopies) {
    // The string element is object 3, after the array and its two classes. The count of 3 covers
    // that one in full and two references to it.
    const Result<Value> value = decode(
        stream(kArrayHead + "03" + kStringElement + " 92" + ref(3) + " 92" + ref(3) + " 86"));
    ASSERT_TRUE(value.ok()) << value.error().message();
    EXPECT_EQ(render(value.value()), R"(["a", "a", "a"])");
}

// Objects referred to after they were used up: a dictionary value pushed out by a repeated key,
// a key, and the dictionary itself.
TEST(TypedStreamMalformed, SharedObjectsCopiedFromWhereTheyWent) {
    // O3 the dictionary, O5 key "k", O7 value "v1", O8 key "k" again, O9 value "v2".
    const std::string dictionary = R"( 92 84 84 84 0c "NSDictionary" 00 94 95 02
        92 84 84 84 08 "NSString" 01 94 84 01 2b 01 "k" 86
        92 84 98 98 02 "v1" 86
        92 84 98 98 01 "k" 86
        92 84 98 98 02 "v2" 86 86)";
    // The root's five elements are the dictionary in full, then objects 7, 5, 8 and 3. "v1" must
    // still come out for object 7 although the dictionary dropped it for "v2", and the dictionary
    // must come out whole the second time.
    const Result<Value> value =
        decode(stream(kArrayHead + "05" + dictionary + " 92" + ref(7) + " 92" + ref(5) + " 92" +
                      ref(8) + " 92" + ref(3) + " 86"));
    ASSERT_TRUE(value.ok()) << value.error().message();
    EXPECT_EQ(render(value.value()), R"([{"k": "v2"}, "v1", "k", "k", {"k": "v2"}])");
}

// An array over levels arrays, each holding the next twice: once in full, once by reference.
// Expanded, the tree has 2^(levels + 1) - 1 arrays.
Bytes doublingArrays(int levels) {
    // With two levels: the root opens level 1, which opens the empty level 2; level 1 then refers
    // to level 2 again and closes, and the root refers to level 1 again. That expands to 1 + 2 + 4
    // = 7 arrays.
    std::string body = kArrayHead + "02";
    for (int j = 1; j < levels; ++j)
        body += " 92 84" + ref(1) + ref(3) + " 02";
    // Level j is object j + 2; the innermost level is empty.
    body += " 92 84" + ref(1) + ref(3) + " 00 86";
    // From the inside out, each open array gets its second element, a reference to the level below
    // it (object j + 3), and is closed. An array is thus complete before anything refers to it.
    for (int j = levels - 1; j >= 1; --j)
        body += " 92" + ref(j + 3) + " 86";
    return stream(body + " 92" + ref(3) + " 86");
}

TEST(TypedStreamMalformed, SharedReferencesCannotBlowUpTheTree) {
    // Some 530 bytes of input would expand to 2^61 - 1 arrays, so the limit has to stop the work
    // while the tree grows, not measure it afterwards.
    expectRefused({"2^60 arrays", doublingArrays(60), ErrorCode::TreeTooLarge});

    const Bytes small = doublingArrays(10); // 2047 arrays once expanded
    const Result<Value> value = decode(small);
    ASSERT_TRUE(value.ok()) << value.error().message();
    const Value* level = &value.value();
    // Both elements are equal at each level, the one written in full and the one expanded from its
    // reference. Ten steps down is the empty innermost array.
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(level->asArray()->size(), 2u);
        EXPECT_EQ(level->asArray()->front(), level->asArray()->back());
        level = &level->asArray()->front();
    }
    EXPECT_TRUE(level->asArray()->empty());
    // The limit is inclusive: a tree of exactly that size passes, and one less refuses it.
    EXPECT_TRUE(decode(small, Limits{.maxTreeSize = 2047}).ok());
    expectRefused({"2047 arrays, limit 2046", small, ErrorCode::TreeTooLarge},
                  Limits{.maxTreeSize = 2046});

    // String bytes count too: one 1000-byte string, referred to 100 times.
    std::string body = kArrayHead + "64" +
                       R"( 92 84 84 84 08 "NSString" 01 94 84 01 2b 81 e8 03 ")" +
                       std::string(1000, 'x') + "\" 86";
    // The first string is written in full, so 99 references make up the count of 64, which is 100
    // in hex.
    for (int i = 1; i < 100; ++i)
        body += " 92" + ref(3);
    const Bytes strings = stream(body + " 86");
    // Each string costs its 1000 bytes and one for the value itself, and the root costs one more:
    // 100 x 1001 + 1 = 100101. The refused limit below is one short of that.
    EXPECT_TRUE(decode(strings, Limits{.maxTreeSize = 100 * 1001 + 1}).ok());
    expectRefused({"100 x 1000 bytes, limit 100100", strings, ErrorCode::TreeTooLarge},
                  Limits{.maxTreeSize = 100 * 1001});
}

TEST(TypedStreamMalformed, ContentsThatDoNotMatchTheClass) {
    // Both heads stop right after the type string "i", as kArrayHead does, so a case goes on with
    // the count.
    const std::string dictionaryHead =
        R"(84 01 40 84 84 84 0c "NSDictionary" 00 84 84 08 "NSObject" 00 85 84 01 69 )";
    const std::string dataHead =
        R"(84 01 40 84 84 84 06 "NSData" 00 84 84 08 "NSObject" 00 85 84 01 69 )";
    // The classes here are ones the mapping knows, with the right versions and ancestors, so what
    // is refused is the groups inside: too many, too few, or of another type than the class calls
    // for. The array counted by a string cuts "69 " off the head and puts 2b in its place, turning
    // the type "i" into "+". A number as a key is well formed in itself and has its own code.
    const Case cases[] = {
        {"string with a second group", stream(kStringHead + R"(01 "a" 84 01 69 01 86)"),
         ErrorCode::BadContents},
        {"string without bytes", stream(kStringHead + "85 86"), ErrorCode::BadContents},
        {"string as integer",
         stream(R"(84 01 40 84 84 84 08 "NSString" 01 84 84 08 "NSObject" 00 85 84 01 69 01 86)"),
         ErrorCode::BadContents},
        {"number without contents",
         stream(R"(84 01 40 84 84 84 08 "NSNumber" 00 84 84 07 "NSValue" 00
                   84 84 08 "NSObject" 00 85 86)"),
         ErrorCode::BadContents},
        {"number of two types", stream(kNumberHead + R"(84 84 02 "ii" 97 01 02 86)"),
         ErrorCode::BadContents},
        {"number of a string type", stream(kNumberHead + R"(84 84 01 "+" 97 01 "a" 86)"),
         ErrorCode::BadContents},
        {"number type and value disagree", stream(kNumberHead + R"(84 84 01 "q" 84 01 "i" 05 86)"),
         ErrorCode::BadContents},
        {"number with a nil type", stream(kNumberHead + R"(85 84 01 "i" 05 86)"),
         ErrorCode::BadContents},
        {"array short of elements", stream(kArrayHead + "02" + kStringElement + " 86"),
         ErrorCode::BadContents},
        {"array with a nil element", stream(kArrayHead + "01 92 85 86"), ErrorCode::BadContents},
        {"array counted by a string",
         stream(kArrayHead.substr(0, kArrayHead.size() - 3) + R"(2b 01 "a" 86)"),
         ErrorCode::BadContents},
        {"dictionary with an odd group", stream(dictionaryHead + "01" + kStringElement + " 86"),
         ErrorCode::BadContents},
        {"dictionary with a number key",
         stream(dictionaryHead +
                R"(01 92 84 84 84 08 "NSNumber" 00 84 84 07 "NSValue" 00 94 84 01 2a
                   84 84 01 "q" 99 07 86 92 95 86)"),
         ErrorCode::NonStringKey},
        {"data shorter than its count", stream(dataHead + R"(03 84 04 "[2c]" 01 02 86)"),
         ErrorCode::BadContents},
        {"data as a byte string", stream(dataHead + "02 84 01 2b 02 01 02 86"),
         ErrorCode::BadContents},
        {"data as integers", stream(dataHead + R"(02 84 04 "[2i]" 01 02 86)"),
         ErrorCode::BadContents},
        {"null with contents",
         stream(R"(84 01 40 84 84 84 06 "NSNull" 00 84 84 08 "NSObject" 00 85 84 01 69 00 86)"),
         ErrorCode::BadContents},
    };
    for (const Case& c : cases)
        expectRefused(c);
}

TEST(TypedStreamMalformed, ClassesOutsideTheMapping) {
    // A class is matched by its name, its version and its whole chain of ancestors. NSString with
    // version 0, with NSValue in between, or without NSObject at the end is refused, though its
    // contents are in order. A subclass is not taken for the mapped class above it.
    const Case cases[] = {
        {"unknown version", stream(R"(84 01 40 84 84 84 08 "NSString" 00 84 84 08 "NSObject" 00 85
                   84 01 2b 01 "a" 86)"),
         ErrorCode::UnsupportedClass},
        {"unknown superclass", stream(R"(84 01 40 84 84 84 08 "NSString" 01 84 84 07 "NSValue" 00
                   84 84 08 "NSObject" 00 85 84 01 2b 01 "a" 86)"),
         ErrorCode::UnsupportedClass},
        {"chain cut short", stream(R"(84 01 40 84 84 84 08 "NSString" 01 85 84 01 2b 01 "a" 86)"),
         ErrorCode::UnsupportedClass},
        {"application class",
         stream(R"(84 01 40 84 84 84 06 "MyView" 00 84 84 08 "NSObject" 00 85 86)"),
         ErrorCode::UnsupportedClass},
        {"subclass of a mapped class",
         stream(R"(84 01 40 84 84 84 06 "MyList" 00 84 84 07 "NSArray" 00 84 84 08 "NSObject" 00
                   85 84 01 69 00 86)"),
         ErrorCode::UnsupportedClass},
        {"a plain value", stream(R"(84 01 40 84 84 84 07 "NSValue" 00 84 84 08 "NSObject" 00 85
                   84 01 2a 84 84 0b "{CGSize=dd}" 96 01 02 86)"),
         ErrorCode::UnsupportedClass},
        {"the root class", stream(R"(84 01 40 84 84 84 08 "NSObject" 00 85 86)"),
         ErrorCode::UnsupportedClass},
    };
    for (const Case& c : cases)
        expectRefused(c);
}

TEST(TypedStreamMalformed, FirstGroupMustHoldAnObject) {
    // The root is the single object of the first group. Two nils in one group and a lone nil are
    // both refused, though each is readable.
    const Case cases[] = {
        {"integer first", stream("84 01 69 05"), ErrorCode::NotAnObject},
        {"two objects in one group", stream(R"(84 02 "@@" 85 85)"), ErrorCode::NotAnObject},
        {"nil object", stream("84 01 40 85"), ErrorCode::NotAnObject},
    };
    for (const Case& c : cases)
        expectRefused(c);
    // An integer group after the object is read and left aside.
    const Result<Value> value = decode(stream(kStringHead + R"(01 "a" 86 84 01 69 05)"));
    ASSERT_TRUE(value.ok()) << value.error().message();
    EXPECT_EQ(value.value(), Value("a"));
}

TEST(TypedStreamMalformed, DuplicateKeysKeepTheLaterValue) {
    // The encoder writes all three pairs as they come; the merging is done in decoding. "a" keeps
    // its first place and takes the later value.
    const Bytes bytes = encode(Value(
        Dictionary{{"a", Value::integer(1)}, {"b", Value::integer(5)}, {"a", Value::integer(2)}}));
    const Result<Value> value = decode(bytes);
    ASSERT_TRUE(value.ok()) << value.error().message();
    EXPECT_EQ(render(value.value()), R"({"a": 2q, "b": 5q})");

    // Large dictionaries find their keys another way.
    Dictionary large;
    for (int i = 0; i < 40; ++i)
        large.emplace_back("k" + std::to_string(i), Value::integer(i));
    // The 41st pair repeats the eighth key. Decoded, there are 40 entries: "k7" still at index 7
    // with the value -7, and "k39" still last.
    large.emplace_back("k7", Value::integer(-7));
    const Result<Value> decoded = decode(encode(Value(large)));
    ASSERT_TRUE(decoded.ok()) << decoded.error().message();
    const Dictionary* entries = decoded.value().asDictionary();
    ASSERT_EQ(entries->size(), 40u);
    EXPECT_EQ(entries->at(7), (std::pair<std::string, Value>("k7", Value::integer(-7))));
    EXPECT_EQ(entries->at(39).first, "k39");
}

TEST(TypedStreamMalformed, Limits) {
    const Bytes numbers = encode(Value(Array(100, Value::integer(7))));
    expectRefused({"input over the limit", numbers, ErrorCode::InputTooLarge},
                  Limits{.maxInputSize = numbers.size() - 1});
    // An input of exactly the limit's size is accepted; one byte more than the limit is not.
    EXPECT_TRUE(decode(numbers, Limits{.maxInputSize = numbers.size()}).ok());
    // 8 shared strings, 106 entries (the array, 100 numbers, 4 classes, one C string), 302
    // values (the root, the count, per number its object, C string and value) and the 4 letters
    // of the type strings "@", "i", "*" and "q".
    expectRefused({"items over the limit", numbers, ErrorCode::TooManyItems},
                  Limits{.maxItems = 419});
    // 8 + 106 + 302 + 4 = 420, so this is the smallest limit that lets the stream through. A
    // change in what is counted, or in what the encoder shares, moves the number.
    EXPECT_TRUE(decode(numbers, Limits{.maxItems = 420}).ok());

    // Classes count as well, though a chain of them is one value.
    std::string chain = "84 01 40 84";
    // Each turn opens a new class whose superclass is the next one, and writes the name anew
    // instead of referring to it. The 85 afterwards ends the chain.
    for (int i = 0; i < 100; ++i)
        chain += R"( 84 84 01 "A" 00)";
    expectRefused({"class chain", stream(chain + " 85 86"), ErrorCode::TooManyItems},
                  Limits{.maxItems = 50});
}

TEST(TypedStreamMalformed, ErrorsTellWhere) {
    const Result<Value> truncated = decode(stream(kStringHead + R"(05 "ab")"));
    // The header takes 16 bytes and kStringHead 32, so byte 48 is the length 05. The error points
    // at the length that could not be met, not at the end of the input.
    EXPECT_EQ(truncated.error(), (Error{ErrorCode::Truncated, 16 + 32}));
    EXPECT_EQ(truncated.error().message(), "data ends too early at byte 48");
    const Result<Value> element = decode(stream(kArrayHead + "01 92" + ref(1) + " 86"));
    // kArrayHead is 31 bytes, then come the count and the type reference; the position is that of
    // the object reference after them, the byte at fault.
    EXPECT_EQ(element.error(), (Error{ErrorCode::WrongReferenceKind, 16 + 33}));
}

} // namespace
} // namespace perch::typedstream
