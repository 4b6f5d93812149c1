// How single values of the settings record are read: numbers and booleans only.
#include "settings/SettingsValues.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using perch::Value;
using perch::settings::int32Value;
using perch::settings::textValue;
using perch::settings::truthValue;

// One row of the table: a value and what each of the three readers must give for it. A nullopt
// means that the reader finds nothing of its kind, which differs from false or 0.
struct Case {
    const char* name;
    Value value;
    std::optional<bool> truth;
    std::optional<std::int32_t> integer;
    std::optional<QString> text;
};

TEST(SettingsValues, NumbersAndBooleansOnly) {
    // Integers keep their low 32 bits: 0x100000005 is 2^32 + 5 and gives 5. Truth is taken before
    // a real is truncated, so 0.5 is true although its integer is 0. The -1 for 1e300 equals the
    // low 32 bits, all ones, of the largest signed 64-bit number. A string such as "1" is text
    // only and is never parsed as a number.
    const Case cases[] = {
        {"boolean true", Value(true), true, 1, std::nullopt},
        {"boolean false", Value(false), false, 0, std::nullopt},
        {"archived boolean 1", Value::integer(1, 'c'), true, 1, std::nullopt},
        {"archived boolean 0", Value::integer(0, 'c'), false, 0, std::nullopt},
        {"integer 306", Value::integer(306, 'i'), true, 306, std::nullopt},
        {"negative integer", Value::integer(-1, 'q'), true, -1, std::nullopt},
        {"integer past 32 bits keeps the low bits", Value::integer(0x100000005LL, 'q'), true, 5,
         std::nullopt},
        {"real truncated toward zero", Value::real(-2.7), true, -2, std::nullopt},
        {"real zero", Value::real(0.0), false, 0, std::nullopt},
        {"real half is true", Value::real(0.5), true, 0, std::nullopt},
        {"huge real saturates", Value::real(1e300), true, -1, std::nullopt},
        {"string", Value("1"), std::nullopt, std::nullopt, QStringLiteral("1")},
        {"empty string", Value(""), std::nullopt, std::nullopt, QString()},
        {"utf-8 string", Value("Sc\xC3\xA4n"), std::nullopt, std::nullopt,
         QStringLiteral("Sc\u00E4n")},
        {"data", Value(perch::Bytes{1}), std::nullopt, std::nullopt, std::nullopt},
        {"null", Value(perch::Null{}), std::nullopt, std::nullopt, std::nullopt},
        {"array", Value(perch::Array{Value(true)}), std::nullopt, std::nullopt, std::nullopt},
        {"dictionary", Value(perch::Dictionary{{"a", Value(true)}}), std::nullopt, std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        // Adds the row's name to failure messages. The EXPECT checks do not stop the loop, so one
        // run reports every failing row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(truthValue(&c.value), c.truth);
        EXPECT_EQ(int32Value(&c.value), c.integer);
        EXPECT_EQ(textValue(&c.value), c.text);
    }
}

// A null pointer stands for a key that was not found, so a lookup result can be passed on without
// a check.
TEST(SettingsValues, AbsentIsNothing) {
    EXPECT_EQ(truthValue(nullptr), std::nullopt);
    EXPECT_EQ(int32Value(nullptr), std::nullopt);
    EXPECT_EQ(textValue(nullptr), std::nullopt);
}

} // namespace
