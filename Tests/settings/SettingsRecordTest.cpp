// The steps of a settings read without a controller: archive, record, fields, job list.
#include "settings/SettingsRecord.h"

#include "platform/typedstream/TypedStreamDecoder.h"
#include "platform/typedstream/TypedStreamEncoder.h"

#include <gtest/gtest.h>

namespace {

using perch::Array;
using perch::Bytes;
using perch::Dictionary;
using perch::Value;
using perch::settings::SettingsRecord;

// The unrelated "Other" entry comes first, so the tests that use this pass only if the lookup goes
// by key and not by position.
Value preferencesHolding(const Value& appSetting) {
    return Value(Dictionary{{"Other", Value("kept")}, {"ZB_AppSetting", appSetting}});
}

// The pointer is checked with ASSERT before it is dereferenced, because a null one must end the
// test there.
TEST(SettingsRecord, ArchiveIsTheDataUnderAppSettingOfADictionary) {
    const Bytes archive = perch::typedstream::encode(Value(Dictionary{}));
    const Value holding = preferencesHolding(Value(archive));
    ASSERT_NE(perch::settings::settingsArchive(holding), nullptr);
    EXPECT_EQ(*perch::settings::settingsArchive(holding), archive);

    // Each row breaks one condition: the data sits under another key, the right key holds a
    // string, it holds an array around the data, the dictionary is itself wrapped in an array, or
    // the bare data stands where the dictionary belongs.
    const Value without[] = {
        Value(Dictionary{{"Other", Value(archive)}}),
        preferencesHolding(Value("not data")),
        preferencesHolding(Value(Array{Value(archive)})),
        Value(Array{holding}),
        Value(archive),
    };
    for (const Value& preferences : without)
        EXPECT_EQ(perch::settings::settingsArchive(preferences), nullptr);
}

TEST(SettingsRecord, OnlyADictionaryIsARecord) {
    const Value record(Dictionary{{"ZB_AppState", Value::integer(306, 'i')}});
    const auto decoded = perch::settings::decodeDataToDict(perch::typedstream::encode(record));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, record);

    // One byte less than a complete archive shows that a partly read record is not handed out.
    Bytes truncated = perch::typedstream::encode(record);
    truncated.resize(truncated.size() - 1);
    // The first three inputs are empty, cut short or begin with another format's header. The last
    // three are complete archives whose root is an array, a string or a null, so they decode but
    // are still no record.
    const Bytes notRecords[] = {
        {},
        truncated,
        Bytes{'b', 'p', 'l', 'i', 's', 't', '0', '0'},
        perch::typedstream::encode(Value(Array{record})),
        perch::typedstream::encode(Value("ZB_AppState")),
        perch::typedstream::encode(Value(perch::Null{})),
    };
    for (const Bytes& archive : notRecords)
        EXPECT_EQ(perch::settings::decodeDataToDict(archive), std::nullopt);
}

TEST(SettingsRecord, ArchiveLargerThanASettingsRecordIsRefused) {
    // The picture alone is 5 << 20 = 5,242,880 bytes, while the rest of the dictionary would make
    // a valid record.
    const Value big(Dictionary{{"ZB_AppState", Value::integer(1, 'i')},
                               {"Picture", Value(Bytes(5u << 20, 0x5A))}});
    const Bytes archive = perch::typedstream::encode(big);
    // The general decoder accepts this archive, so the refusal below comes from decodeDataToDict
    // and not from damaged input.
    ASSERT_TRUE(perch::typedstream::decode(archive).ok());
    EXPECT_EQ(perch::settings::decodeDataToDict(archive), std::nullopt);
}

TEST(SettingsRecord, FieldsReadAsTruthAndIntegerValues) {
    const Value record(Dictionary{{"ZB_IsModal", Value::integer(1, 'c')},
                                  {"ZB_AppState", Value::integer(-2, 'i')},
                                  {"ZB_StartAppPlugInScn", Value::integer(0, 'c')},
                                  {"ZB_ShowIcnLogInPC", Value::real(2.0)},
                                  {"Unrelated", Value(true)}});
    // The integer -2 is expected as its unsigned 32-bit pattern, 0xFFFFFFFE. The real 2.0 counts
    // as true because it is not zero, and the "Unrelated" key has no effect on the result.
    const SettingsRecord expected{true, 0xFFFFFFFEu, false, true};
    EXPECT_EQ(perch::settings::readSettingsRecord(record), expected);
}

TEST(SettingsRecord, AbsentOrWrongTypeGivesNothing) {
    const Value wrongTypes(Dictionary{{"ZB_IsModal", Value("YES")},
                                      {"ZB_AppState", Value(Array{})},
                                      {"ZB_StartAppPlugInScn", Value(Bytes{1})},
                                      {"ZB_ShowIcnLogInPC", Value(perch::Null{})}});
    // The last record is an array around a dictionary, so no key can be looked up in it. All three
    // must equal a default-constructed record, which means a wrong type is treated just like a
    // missing key.
    for (const Value& record : {Value(Dictionary{}), wrongTypes, Value(Array{wrongTypes})})
        EXPECT_EQ(perch::settings::readSettingsRecord(record), SettingsRecord{});
}

TEST(SettingsRecord, JobListIsAnArrayOrNothing) {
    const Value list(Array{Value(Dictionary{})});
    const Value record(Dictionary{{"ZB_JobMdlArray", list}});
    ASSERT_NE(perch::settings::jobList(record), nullptr);
    EXPECT_EQ(*perch::settings::jobList(record), list);
    EXPECT_EQ(perch::settings::jobList(Value(Dictionary{})), nullptr);
    // An empty dictionary is a container too, but only an array passes as the list.
    EXPECT_EQ(perch::settings::jobList(Value(Dictionary{{"ZB_JobMdlArray", Value(Dictionary{})}})),
              nullptr);
    EXPECT_EQ(perch::settings::jobList(Value(Dictionary{{"ZB_JobMdlArray", Value("list")}})),
              nullptr);
}

TEST(SettingsRecord, OverlongJobListCountsAsAbsent) {
    // The limit is inclusive: exactly max entries are still a list, and max + 1 make the whole
    // list absent instead of being cut down to max.
    const std::size_t max = perch::settings::kMaxJobEntries;
    const Value longest(Dictionary{{"ZB_JobMdlArray", Value(Array(max, Value(Dictionary{})))}});
    const Value overlong(
        Dictionary{{"ZB_JobMdlArray", Value(Array(max + 1, Value(Dictionary{})))}});
    EXPECT_NE(perch::settings::jobList(longest), nullptr);
    EXPECT_EQ(perch::settings::jobList(overlong), nullptr);
}

} // namespace
