/*
 * Checks the mapping of bundle identifiers to D-Bus names and back. An identifier that is a valid
 * bus name maps to itself, others are escaped, and those whose name would pass 255 characters have
 * none. One table drives both the round trip and the check for shared names; the last test holds
 * the way back to names that the way there can give.
 */
#include "platform/appleevents/BusName.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace perch {
namespace {

struct Case {
    std::string identifier;
    const char* busName; // nullptr: the identifier has none
};

// An escaped byte is _ with two lower-case hex digits, and an empty element becomes a lone _. In
// com.example.app_x.9 the last element may not begin with a digit, so the whole name is escaped: _
// turns into _5f and 9 into _39.
const Case kCases[] = {
    // Valid bus names stand as they are.
    {"com.example.Main-App", "com.example.Main-App"},
    {"com.example.app_x", "com.example.app_x"},
    {"org.perch.PerchScan", "org.perch.PerchScan"},
    {"_a.b", "_a.b"},
    // Everything else is escaped under the first element "_".
    {"com.example.1app", "_.com.example._31app"},
    {"com.example.app_x.9", "_.com.example.app_5fx._39"},
    {"com.exämple.app", "_.com.ex_c3_a4mple.app"},
    {"com.example.my app", "_.com.example.my_20app"},
    {"single", "_.single"},
    {"", "_._"},
    {".", "_._._"},
    {"..", "_._._._"},
    {".com.example", "_._.com.example"},
    {"com.example.", "_.com.example._"},
    {"com..example", "_.com._.example"},
    {"_.com.example", "_._5f.com.example"},
    {"_", "_._5f"},
    {std::string("a.b\0c", 5), "_.a.b_00c"},
    {":1.42", "_._3a1._342"},
    // Too long once escaped.
    {std::string(10000, 'x'), nullptr},
    {std::string(100, ' '), nullptr},
};

TEST(BusName, MapsIdentifiers) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.identifier);
        const auto name = busNameForBundleIdentifier(c.identifier);
        if (!c.busName) {
            EXPECT_EQ(name, std::nullopt);
            continue;
        }
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(name->toStdString(), c.busName);
        EXPECT_LE(name->size(), 255);
        EXPECT_EQ(bundleIdentifierForBusName(*name), c.identifier);
    }
}

TEST(BusName, LengthLimitIsExact) {
    // 2 + 253 = 255 characters, the longest name allowed; one more gives none.
    const std::string plain = "a." + std::string(253, 'b');
    ASSERT_EQ(plain.size(), 255u);
    EXPECT_EQ(busNameForBundleIdentifier(plain), QString::fromStdString(plain));
    EXPECT_EQ(busNameForBundleIdentifier(plain + "b"), std::nullopt);

    const std::string escaped(253, 'x'); // one element: "_." + 253 characters
    EXPECT_EQ(busNameForBundleIdentifier(escaped)->size(), 255);
    EXPECT_EQ(busNameForBundleIdentifier(escaped + "x"), std::nullopt);
}

TEST(BusName, NoTwoIdentifiersShareAName) {
    std::set<QString> names;
    std::size_t mapped = 0;
    for (const Case& c : kCases) {
        if (const auto name = busNameForBundleIdentifier(c.identifier)) {
            names.insert(*name);
            ++mapped;
        }
    }
    // Escaped forms taken as identifiers must map elsewhere again.
    for (const Case& c : kCases) {
        if (!c.busName)
            continue;
        const auto name = busNameForBundleIdentifier(c.busName);
        // Names that map to themselves were counted in the first loop. The others, such as
        // _.single, get a further escape: _._5f.single.
        if (name && *name != QLatin1String(c.busName)) {
            names.insert(*name);
            ++mapped;
        }
    }
    // A shared name would enter the set once but be counted twice.
    EXPECT_EQ(names.size(), mapped);
}

TEST(BusName, RefusesNamesThatNoIdentifierGives) {
    // Some are refused though well formed: _.com.example, since com.example needs no escape, and
    // _.a._41, since 0x41 is the letter A, which stands plain.
    for (const char* name :
         {"", "single", "_.com.example", "_.a._41", "_.a._3A", "_.a._zz", "_.a._5", "_.a.b_",
          "_.a.__", "_.a._3", "1a.b", ":1.42", "com..example", "com.example.", "a.b c", "_.A.1b"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(bundleIdentifierForBusName(QString::fromLatin1(name)), std::nullopt);
    }
    EXPECT_EQ(bundleIdentifierForBusName(u"com.ex\u00e4mple.app"), std::nullopt);
    EXPECT_EQ(bundleIdentifierForBusName(QString(300, u'a')), std::nullopt);
}

} // namespace
} // namespace perch
