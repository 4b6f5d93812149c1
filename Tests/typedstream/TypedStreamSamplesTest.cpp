// The real archives written by the platform's archiver (the shared samples folder): what they
// decode to, what is refused, the whole documents read at the generic layer, round trips and
// every truncation.
#include "TypedStreamTestUtil.h"
#include "platform/typedstream/TypedStreamDecoder.h"
#include "platform/typedstream/TypedStreamEncoder.h"
#include "platform/typedstream/TypedStreamReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace perch::typedstream {
namespace {

using test::haveSamples;
using test::render;
using test::sample;

#define REQUIRE_SAMPLES()                                                                          \
    if (!haveSamples())                                                                            \
    GTEST_SKIP() << "samples folder absent: " << PERCH_SAMPLES_DIR

struct Decoded {
    const char* file;
    const char* value;
    // Our encoder writes the very same bytes (the archive holds no mutable classes, no shared
    // objects and one group).
    bool sameBytes;
};

const Decoded kDecoded[] = {
    {"macos-2015/NSDictionary", R"({"key": 123q})", true},
    {"macos-2015/NSArrayWithMixedType", R"(["abc", 123q, 0.5d, 1c])", true},
    {"macos-2015/NSArrayWithBool", "[1c, 0c]", true},
    {"macos-2015/NSArrayWithNSNumber", "[0q, 1q, 2q, 3q, 4q, 5q]", true},
    {"macos-2015/NSArrayWithNSString", R"(["abc", "def", "012"])", true},
    {"macos-2015/NSArrayWithNestedArray", R"(["first", ["second", ["third", 3q], 2q], 1q])", true},
    {"macos-2015/NSArrayEmpty", "[]", true},
    {"macos-2015/NSNumberWith1digit", "1q", true},
    {"macos-2015/NSNumberWith2digits", "22q", true},
    {"macos-2015/NSNumberWith3digits", "333q", true},
    {"macos-2015/NSNumberWith4digits", "4444q", true},
    {"macos-2015/NSNumberWith5digits", "55555q", true},
    {"macos-2015/NSNumberWithMinus2digits", "-22q", true},
    {"macos-2015/NSNumberWithMinus5digits", "-55555q", true},
    {"macos-2015/NSNumberWithULongLong", "18446744073709551613Q", true},
    {"macos-2015/NSNumberWithFloat", "0.1358d", true},
    {"macos-2015/NSString", R"("abcdefgABCDEFG!?@[]/+*^&-_")", true},
    {"macos-2015/NSStringNil", R"("")", true},
    {"macos-2026/NSDictionary", R"({"k2": "v", "k1": 1q})", true},
    {"macos-2026/NSMutableDictionary", R"({"key": 9q})", false},
    {"macos-2026/NSDictionaryNested", R"({"arr": [1q, 2q], "data": <0102>, "num": 7q})", true},
    {"macos-2026/NumberBool", "1c", true},
    {"macos-2026/NumberInt", "42i", true},
    {"macos-2026/NumberInt64", "-9000000000q", true},
    {"macos-2026/NumberFloat", "3.5f", true},
    {"macos-2026/NumberDouble", "100.5d", true},
    {"macos-2026/NSData", "<deadbeef007f>", true},
    {"macos-2026/NSMutableData", "<deadbeef>", false},
    {"macos-2026/NSString", R"("Hello, world")", true},
    {"macos-2026/NSMutableString", R"("Hello, world")", false},
    {"macos-2026/NSArray", R"(["a", 1q, "b"])", true},
    {"macos-2026/NSArrayNested", R"(["top", [1q, 2q]])", true},
    {"macos-2026/NSArrayEmpty", "[]", true},
    {"macos-2026/NSArrayWithNull", R"(["x", null, "y"])", true},
    {"macos-2026/NSMutableArray", R"(["x", 2q])", false},
    {"macos-2026/NestedData", "[<0102>, <030405>]", false},
    {"macos-2026/NestedStrings", R"(["imm", "mut"])", false},
    {"other/legacyProject", R"({"documentsArray": [], "version": 3i})", true},
    // Three groups: the first one's object is the archive's object.
    {"other/oldSettings", R"("Inform")", false},
};

struct Refused {
    const char* file;
    ErrorCode code;
    std::size_t offset;
};

const Refused kRefused[] = {
    {"macos-2026/ExtraData", ErrorCode::Truncated, 121},
    {"macos-2026/NSSet", ErrorCode::UnsupportedClass, 19},
    {"macos-2026/NSMutableSet", ErrorCode::UnsupportedClass, 19},
    {"macos-2026/NSDate", ErrorCode::UnsupportedClass, 19},
    {"macos-2026/NSDateFractional", ErrorCode::UnsupportedClass, 19},
    {"macos-2026/NSURL", ErrorCode::UnsupportedClass, 19},
    {"macos-2026/NSURLRelative", ErrorCode::UnsupportedClass, 19},
    {"macos-2026/NestedScalars", ErrorCode::UnsupportedClass, 49},
    {"macos-2026/NestedContainers", ErrorCode::UnsupportedClass, 233},
    {"macos-2026/HugeWithRefs", ErrorCode::UnsupportedClass, 113},
    {"app-files/grapher-10.14.gcx", ErrorCode::UnsupportedClass, 146},
    {"app-files/grapher-13.gcx", ErrorCode::UnsupportedClass, 146},
    {"other/bigendianURL", ErrorCode::UnsupportedClass, 19},
    {"other/bigendianColor", ErrorCode::UnsupportedClass, 19},
};

Bytes load(const std::string& file) {
    std::optional<Bytes> bytes = sample(file);
    EXPECT_TRUE(bytes.has_value()) << "missing sample " << file;
    return bytes.value_or(Bytes{});
}

Stream readWhole(const std::string& file) {
    const Bytes bytes = load(file);
    Result<Stream> read = readStream(bytes.data(), bytes.size());
    EXPECT_TRUE(read.ok()) << file << ": " << read.error().message();
    return read ? std::move(read).value() : Stream{};
}

TEST(TypedStreamSamples, DecodeToWhatThePlatformArchived) {
    REQUIRE_SAMPLES();
    for (const auto& [file, expected, sameBytes] : kDecoded) {
        const Result<Value> value = decode(load(file));
        ASSERT_TRUE(value.ok()) << file << ": " << value.error().message();
        EXPECT_EQ(render(value.value()), expected) << file;
    }
}

TEST(TypedStreamSamples, RoundTripThroughOurEncoder) {
    REQUIRE_SAMPLES();
    for (const auto& [file, expected, sameBytes] : kDecoded) {
        const Bytes original = load(file);
        const Result<Value> value = decode(original);
        ASSERT_TRUE(value.ok()) << file;
        const Bytes written = encode(value.value());
        const Result<Value> again = decode(written);
        ASSERT_TRUE(again.ok()) << file << ": " << again.error().message();
        EXPECT_EQ(render(again.value()), expected) << file;
        if (sameBytes) {
            EXPECT_EQ(written, original) << file;
        }
    }
}

TEST(TypedStreamSamples, OtherClassesAndDamagedDataAreRefused) {
    REQUIRE_SAMPLES();
    for (const auto& [file, code, offset] : kRefused) {
        const Bytes bytes = load(file);
        const Result<Value> value = decode(bytes);
        ASSERT_FALSE(value.ok()) << file;
        EXPECT_EQ(value.error(), (Error{code, offset})) << file << ": " << value.error().message();
        // Only the damaged one fails at the generic layer.
        EXPECT_EQ(readStream(bytes.data(), bytes.size()).ok(), code != ErrorCode::Truncated)
            << file;
    }
}

// Every reference of a value names an entry of the kind its type letter expects.
void expectReferenceKinds(const Stream& stream, const std::vector<Item>& values) {
    for (const Item& item : values) {
        if (const auto* ref = std::get_if<EntryRef>(&item.value)) {
            const Entry& entry = stream.entries.at(ref->index);
            EXPECT_EQ(item.type == '@', std::holds_alternative<ObjectEntry>(entry));
            EXPECT_EQ(item.type == '#', std::holds_alternative<ClassEntry>(entry));
            EXPECT_EQ(item.type == '*', std::holds_alternative<CStringEntry>(entry));
        }
        if (const auto* nested = std::get_if<std::vector<Item>>(&item.value))
            expectReferenceKinds(stream, *nested);
    }
}

void forEachItem(const std::vector<Item>& values, const std::function<void(const Item&)>& visit) {
    for (const Item& item : values) {
        visit(item);
        if (const auto* nested = std::get_if<std::vector<Item>>(&item.value))
            forEachItem(*nested, visit);
    }
}

// The objects an object refers to, directly or inside arrays and structs.
std::vector<std::size_t> children(const Stream& stream, std::size_t object) {
    std::vector<std::size_t> out;
    for (const Group& group : std::get<ObjectEntry>(stream.entries[object]).contents)
        forEachItem(group.values, [&](const Item& item) {
            if (const auto* ref = std::get_if<EntryRef>(&item.value); ref && item.type == '@')
                out.push_back(ref->index);
        });
    return out;
}

// True when some object reaches itself through its references (depth-first, iterative).
bool hasCycle(const Stream& stream) {
    enum class Mark { None, Open, Closed };
    std::vector<Mark> marks(stream.entries.size(), Mark::None);
    for (std::size_t start = 0; start < stream.entries.size(); ++start) {
        if (!std::holds_alternative<ObjectEntry>(stream.entries[start]) ||
            marks[start] != Mark::None)
            continue;
        std::vector<std::pair<std::size_t, std::vector<std::size_t>>> path;
        marks[start] = Mark::Open;
        path.emplace_back(start, children(stream, start));
        while (!path.empty()) {
            auto& [node, pending] = path.back();
            if (pending.empty()) {
                marks[node] = Mark::Closed;
                path.pop_back();
                continue;
            }
            const std::size_t next = pending.back();
            pending.pop_back();
            if (marks[next] == Mark::Open)
                return true;
            if (marks[next] == Mark::None) {
                marks[next] = Mark::Open;
                path.emplace_back(next, children(stream, next));
            }
        }
    }
    return false;
}

TEST(TypedStreamSamples, WholeDocumentsReadAtTheGenericLayer) {
    REQUIRE_SAMPLES();
    struct Document {
        const char* file;
        bool cyclic;
        std::size_t booleans; // values of type 'B'
    };
    const Document documents[] = {
        {"macos-2026/HugeWithRefs", false, 0},
        {"app-files/grapher-10.14.gcx", true, 0},
        {"app-files/grapher-13.gcx", true, 163},
    };
    for (const auto& [file, cyclic, booleans] : documents) {
        const Stream stream = readWhole(file);
        ASSERT_EQ(stream.groups.size(), 1u) << file;
        std::size_t typeB = 0;
        std::size_t objectReferences = 0;
        std::size_t objects = 0;
        std::size_t widestReference = 0;
        auto survey = [&](const std::vector<Item>& values) {
            expectReferenceKinds(stream, values);
            forEachItem(values, [&](const Item& item) {
                typeB += item.type == 'B';
                if (const auto* ref = std::get_if<EntryRef>(&item.value)) {
                    objectReferences += item.type == '@';
                    widestReference = std::max(widestReference, ref->index);
                }
            });
        };
        survey(stream.groups.front().values);
        for (const Entry& entry : stream.entries) {
            if (const auto* object = std::get_if<ObjectEntry>(&entry)) {
                ++objects;
                for (const Group& group : object->contents)
                    survey(group.values);
            }
        }
        EXPECT_EQ(hasCycle(stream), cyclic) << file;
        EXPECT_EQ(typeB, booleans) << file;
        // Every object is named once where it is written; the rest are back references.
        EXPECT_GT(objectReferences, objects + 500) << file;
        // References past entry 237 take the three-byte form.
        EXPECT_GT(widestReference, 237u) << file;
    }
    EXPECT_EQ(readWhole("macos-2026/HugeWithRefs").entries.size(), 5012u);
}

TEST(TypedStreamSamples, BigEndianArchivesRead) {
    REQUIRE_SAMPLES();
    const Stream url = readWhole("other/bigendianURL");
    EXPECT_TRUE(url.bigEndian);
    EXPECT_EQ(url.systemVersion, 1000);
    const auto& root = std::get<ObjectEntry>(url.entries[0]);
    EXPECT_EQ(url.strings[std::get<ClassEntry>(url.entries[root.cls]).name], "NSURL");
    ASSERT_EQ(root.contents.size(), 2u);
    EXPECT_EQ(std::get<std::int64_t>(root.contents[0].values[0].value), 0);
    const auto text = std::get<EntryRef>(root.contents[1].values[0].value);
    const Result<Value> string = objectValue(url, text.index);
    ASSERT_TRUE(string.ok()) << string.error().message();
    EXPECT_EQ(string.value(), Value("http://www.mulle-kybernetik.com"));

    const Stream color = readWhole("other/bigendianColor");
    EXPECT_TRUE(color.bigEndian);
    const auto& colorObject = std::get<ObjectEntry>(color.entries[0]);
    ASSERT_EQ(colorObject.contents.size(), 2u);
    EXPECT_EQ(color.strings[colorObject.contents[1].types], "ffff");
    std::vector<double> components;
    for (const Item& item : colorObject.contents[1].values)
        components.push_back(std::get<double>(item.value));
    EXPECT_EQ(components, (std::vector<double>{0, 1, 0, 1}));
}

TEST(TypedStreamSamples, SeveralTopLevelGroups) {
    REQUIRE_SAMPLES();
    const Stream stream = readWhole("other/oldSettings");
    ASSERT_EQ(stream.groups.size(), 3u);
    EXPECT_EQ(stream.strings[stream.groups[0].types], "@");
    EXPECT_EQ(stream.strings[stream.groups[1].types], "i");
    EXPECT_EQ(std::get<std::int64_t>(stream.groups[1].values[0].value), 1);
    EXPECT_EQ(stream.strings[stream.groups[2].types], "@");

    // The third group holds an object of an application class that wraps a dictionary.
    const auto wrapper = std::get<EntryRef>(stream.groups[2].values[0].value);
    EXPECT_EQ(objectValue(stream, wrapper.index).error().code, ErrorCode::UnsupportedClass);
    const auto& contents = std::get<ObjectEntry>(stream.entries[wrapper.index]).contents;
    ASSERT_EQ(contents.size(), 1u);
    const Result<Value> settings =
        objectValue(stream, std::get<EntryRef>(contents[0].values[0].value).index);
    ASSERT_TRUE(settings.ok()) << settings.error().message();
    EXPECT_EQ(render(settings.value()), R"({"IFMiscSettings": {"IFSettingStrict": 0c}, )"
                                        R"("IFOutputSettings": {"IFSettingZCodeVersion": 8i}})");
}

TEST(TypedStreamSamples, ContainersBesideARefusedSetStillMap) {
    REQUIRE_SAMPLES();
    const Stream stream = readWhole("macos-2026/NestedContainers");
    const auto& root = std::get<ObjectEntry>(stream.entries[0]);
    ASSERT_EQ(root.contents.size(), 8u);
    const char* const expected[] = {"[1q, 2q]", "[3q]", "[]", R"({"k": 9q})", R"({"mk": 8q})"};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto element = std::get<EntryRef>(root.contents[1 + i].values[0].value);
        const Result<Value> value = objectValue(stream, element.index);
        ASSERT_TRUE(value.ok()) << i << ": " << value.error().message();
        EXPECT_EQ(render(value.value()), expected[i]);
    }
    for (std::size_t i = 6; i < 8; ++i) {
        const auto set = std::get<EntryRef>(root.contents[i].values[0].value);
        EXPECT_EQ(objectValue(stream, set.index).error().code, ErrorCode::UnsupportedClass);
    }
}

// Every prefix of every archive is refused without harm, except the prefixes that end between
// top-level groups, which are complete streams of their own.
TEST(TypedStreamSamples, EveryTruncationIsRefused) {
    REQUIRE_SAMPLES();
    // Parsing every prefix costs the square of the size: the three large documents are cut at
    // every length of their first 2 KiB and at 200 lengths spread over the rest.
    constexpr std::size_t kEveryLengthUpTo = 2048;
    constexpr std::size_t kSpreadCuts = 200;
    std::size_t files = 0;
    for (const auto& folder : std::filesystem::directory_iterator(PERCH_SAMPLES_DIR)) {
        if (!folder.is_directory())
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            const std::string file =
                folder.path().filename().string() + "/" + entry.path().filename().string();
            const Bytes bytes = load(file);
            ++files;
            const bool oldSettings = file == "other/oldSettings";
            std::set<std::size_t> cuts;
            for (std::size_t length = 0; length < std::min(bytes.size(), kEveryLengthUpTo);
                 ++length)
                cuts.insert(length);
            for (std::size_t i = 0; i < kSpreadCuts; ++i)
                cuts.insert(bytes.size() - 1 - i * bytes.size() / kSpreadCuts);
            for (const std::size_t length : cuts) {
                const Result<Value> value = decode(bytes.data(), length);
                if (oldSettings && (length == 0x38 || length == 0x3c)) {
                    ASSERT_TRUE(value.ok()) << length;
                    EXPECT_EQ(value.value(), Value("Inform"));
                    continue;
                }
                ASSERT_FALSE(value.ok()) << file << " cut at " << length;
                // The header alone is a stream without objects.
                const ErrorCode expected =
                    length == 16 ? ErrorCode::NotAnObject : ErrorCode::Truncated;
                EXPECT_EQ(value.error().code, expected) << file << " cut at " << length;
            }
        }
    }
    EXPECT_GT(files, 50u);
}

} // namespace
} // namespace perch::typedstream
