// Job entries into job records: running values, per-entry texts, tags.
#include "settings/JobRecord.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using perch::Array;
using perch::Dictionary;
using perch::Value;
using perch::settings::JobRecord;
using perch::settings::readJobRecords;

// Stores the integer under the Objective-C type code 'i', a 32-bit int.
Value num(std::int64_t v) { return Value::integer(v, 'i'); }

// The braces fill JobRecord in the order of its fields. Number, function type and button state
// share one type here, so swapping two of them would still compile.
JobRecord job(std::int32_t number, std::optional<QString> title, std::int32_t funcType,
              std::optional<QString> iconPath, std::int32_t btnState) {
    return JobRecord{number, std::move(title), funcType, std::move(iconPath), btnState};
}

// A list of entries and the records it must give, in order. An entry that is no dictionary gives
// no record, so expected can be shorter than entries.
struct Case {
    const char* name;
    Array entries;
    std::vector<JobRecord> expected;
};

// Number, function type and button state run on from entry to entry, beginning at 0, -1 and -1,
// while title and icon path belong to their own entry. With {number 1, type 0}, {number 5, state
// 1} and {type 2}, the records carry (1, 0, -1), (5, 0, 1) and (5, 2, 1).
TEST(JobRecords, RunningValuesAndPerEntryTexts) {
    // The conversions have their own rows: true reads as 1 and 2.9 is cut to 2, not rounded to 3,
    // but the string "7" is no number and leaves the running 3. A dictionary nested in an array is
    // not searched, so its 9 never replaces the running 6.
    const Case cases[] = {
        {"empty list", {}, {}},
        {"first entry without keys starts at 0, -1, -1",
         {Value(Dictionary{})},
         {job(0, std::nullopt, -1, std::nullopt, -1)}},
        {"all keys of one entry",
         {Value(Dictionary{{"ZBMenu_Num", num(4)},
                           {"ZBMenu_TitleStr", Value("Scan to PDF")},
                           {"ZBMenu_FuncType", num(3)},
                           {"ZBMenu_FuncIcnsPath", Value("/Applications/Viewer.app")},
                           {"ZBMenu_BtnState", num(1)}})},
         {job(4, QStringLiteral("Scan to PDF"), 3, QStringLiteral("/Applications/Viewer.app"), 1)}},
        {"second entry without number takes the first's",
         {Value(Dictionary{{"ZBMenu_Num", num(2)}, {"ZBMenu_TitleStr", Value("A")}}),
          Value(Dictionary{{"ZBMenu_TitleStr", Value("B")}})},
         {job(2, QStringLiteral("A"), -1, std::nullopt, -1),
          job(2, QStringLiteral("B"), -1, std::nullopt, -1)}},
        {"running values come from the last entry that had the key",
         {Value(Dictionary{{"ZBMenu_Num", num(1)}, {"ZBMenu_FuncType", num(0)}}),
          Value(Dictionary{{"ZBMenu_Num", num(5)}, {"ZBMenu_BtnState", num(1)}}),
          Value(Dictionary{{"ZBMenu_FuncType", num(2)}})},
         {job(1, std::nullopt, 0, std::nullopt, -1), job(5, std::nullopt, 0, std::nullopt, 1),
          job(5, std::nullopt, 2, std::nullopt, 1)}},
        {"title and icon path do not run on",
         {Value(Dictionary{{"ZBMenu_TitleStr", Value("A")}, {"ZBMenu_FuncIcnsPath", Value("p")}}),
          Value(Dictionary{})},
         {job(0, QStringLiteral("A"), -1, QStringLiteral("p"), -1),
          job(0, std::nullopt, -1, std::nullopt, -1)}},
        {"values of the wrong type count as absent",
         {Value(Dictionary{{"ZBMenu_Num", num(3)}, {"ZBMenu_FuncType", num(1)}}),
          Value(Dictionary{{"ZBMenu_Num", Value("7")},
                           {"ZBMenu_TitleStr", num(9)},
                           {"ZBMenu_FuncType", Value(Array{})},
                           {"ZBMenu_FuncIcnsPath", Value(perch::Bytes{0x41})},
                           {"ZBMenu_BtnState", Value(perch::Null{})}})},
         {job(3, std::nullopt, 1, std::nullopt, -1), job(3, std::nullopt, 1, std::nullopt, -1)}},
        {"booleans and reals are numbers",
         {Value(Dictionary{{"ZBMenu_Num", Value(true)}, {"ZBMenu_FuncType", Value::real(2.9)}})},
         {job(1, std::nullopt, 2, std::nullopt, -1)}},
        {"entries that are no dictionaries are skipped and keep the running values",
         {Value(Dictionary{{"ZBMenu_Num", num(6)}}), Value("not an entry"), num(8),
          Value(Array{Value(Dictionary{{"ZBMenu_Num", num(9)}})}), Value(Dictionary{})},
         {job(6, std::nullopt, -1, std::nullopt, -1), job(6, std::nullopt, -1, std::nullopt, -1)}},
        {"first-scan job",
         {Value(Dictionary{{"ZBMenu_Num", num(-1)}, {"ZBMenu_TitleStr", Value("ignored")}})},
         {job(-1, QStringLiteral("ignored"), -1, std::nullopt, -1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing whole vectors checks the count and order of the records as well as their
        // fields.
        EXPECT_EQ(readJobRecords(Value(c.entries)), c.expected);
    }
}

// A dictionary that would be a valid entry is in the list too: standing alone, it is not taken as
// a list of one.
TEST(JobRecords, AnythingButAnArrayGivesNone) {
    for (const Value& list :
         {Value(Dictionary{{"ZBMenu_Num", num(1)}}), Value("x"), num(1), Value(perch::Null{})})
        EXPECT_TRUE(readJobRecords(list).empty());
}

// A job item's tag, and that it gives its number back, are the menu model's (MenuModelTest).
TEST(JobRecords, OnlyJobNumberMinusOneIsTheFirstScan) {
    // The values -2 and the 32-bit minimum show that the test is equality with -1 and not a check
    // for negative numbers; 0 is the number a first entry without the key gets.
    for (const std::int32_t number : {-1, 0, 1, -2, std::numeric_limits<std::int32_t>::min()}) {
        JobRecord record;
        record.number = number;
        EXPECT_EQ(record.isFirstScan(), number == -1) << number;
    }
}

} // namespace
