// The settings half of a read: the controller's four fields and the agent's login item.
#include "SettingsFixture.h"

#include "platform/autostart/AutostartFolder.h"

#include <QDir>

namespace {

using perch::Array;
using perch::Bytes;
using perch::Dictionary;
using perch::Value;
using perch::test::number;
using perch::test::SettingsTest;

// Holds the four fields together, so that one comparison covers them and a failure prints them
// all.
struct Fields {
    bool modal;
    std::uint32_t appState;
    bool startOnPlugIn;
    bool showIcon;
    bool operator==(const Fields&) const = default;
};

// GoogleTest finds this operator through the namespace of Fields, so it must stay in the same one.
std::ostream& operator<<(std::ostream& out, const Fields& f) {
    return out << "{modal " << f.modal << ", state " << f.appState << ", plug-in "
               << f.startOnPlugIn << ", show icon " << f.showIcon << "}";
}

// Copies the values at the time of the call; a later read does not change the result. The order
// must match Fields, where the three flags could be swapped without a compile error.
Fields fieldsOf(const PerchAppCntlr& c) {
    return {c.state().mModalFlag, c.state().mAppState, c.state().mStartingAppPlugInScn,
            c.state().mShowIcnLogInPC};
}

// Both reads go through one controller, the second from an XML file. Any nonzero number sets a
// flag, so the 64-bit 2 gives true and the real 0.0 gives false. The state keeps its 32 bits but
// is unsigned, so -1 becomes 0xFFFFFFFF.
TEST_F(SettingsTest, RecordSetsTheFourFields) {
    writePreferences(Value(Dictionary{{"ZB_IsModal", Value(true)},
                                      {"ZB_AppState", number(306)},
                                      {"ZB_StartAppPlugInScn", Value::integer(2, 'q')},
                                      {"ZB_ShowIcnLogInPC", Value(false)}}));
    auto controller = startController();
    EXPECT_EQ(fieldsOf(*controller), (Fields{true, 306, true, false}));

    writePreferences(Value(Dictionary{{"ZB_IsModal", Value::real(0.0)},
                                      {"ZB_AppState", number(-1)},
                                      {"ZB_StartAppPlugInScn", Value(false)},
                                      {"ZB_ShowIcnLogInPC", number(1)}}),
                     PreferencesFormat::Xml);
    controller->menu().checkAppDataPlist(true);
    EXPECT_EQ(fieldsOf(*controller), (Fields{false, 0xFFFFFFFFu, false, true}));
}

// A key that is absent and a value of the wrong type are treated alike: the field keeps what an
// earlier read gave it.
TEST_F(SettingsTest, AbsentKeysAndValuesOfTheWrongTypeLeaveFieldsAlone) {
    writePreferences(Value(Dictionary{{"ZB_IsModal", Value(true)},
                                      {"ZB_AppState", number(7)},
                                      {"ZB_StartAppPlugInScn", Value(true)},
                                      {"ZB_ShowIcnLogInPC", Value(false)}}));
    auto controller = startController();
    // Each value differs from what a controller holds before any record is read, so a field set
    // back to its start value would be noticed.
    const Fields set{true, 7, true, false};
    ASSERT_EQ(fieldsOf(*controller), set);

    // The last record has all four keys with unusable values. The string "NO" is not read as
    // false, and the single zero byte is not read as the number 0.
    const Value records[] = {
        Value(Dictionary{}),
        Value(Dictionary{{"Unrelated", number(0)}, {"ZB_JobMdlArray", Value(Array{})}}),
        Value(Dictionary{{"ZB_IsModal", Value("NO")},
                         {"ZB_AppState", Value(Bytes{0})},
                         {"ZB_StartAppPlugInScn", Value(perch::Null{})},
                         {"ZB_ShowIcnLogInPC", Value(Dictionary{})}}),
    };
    for (const Value& record : records) {
        writePreferences(record);
        // The fields must hold whether or not the read also builds the menu.
        controller->menu().checkAppDataPlist(false);
        EXPECT_EQ(fieldsOf(*controller), set);
        controller->menu().checkAppDataPlist(true);
        EXPECT_EQ(fieldsOf(*controller), set);
    }
}

// A record without the key differs from no record at all: the agent is neither put in at start-up
// nor taken out later, even with the flag at false.
TEST_F(SettingsTest, RecordWithoutShowIconLeavesLoginItemsAlone) {
    writePreferences(Value(Dictionary{{"ZB_AppState", number(1)}}));
    auto controller = startController();
    EXPECT_FALSE(agentInLoginItems(*controller));
    controller->loginItems().loginEntry(controller->locator().ownBundlePath(), true);
    ASSERT_TRUE(agentInLoginItems(*controller));
    // Set directly, so that the flag and the existing entry disagree. The read must not bring them
    // into line.
    state->mShowIcnLogInPC = false;
    controller->menu().checkAppDataPlist(true);
    EXPECT_TRUE(agentInLoginItems(*controller));
    EXPECT_FALSE(controller->state().mShowIcnLogInPC);
}

// The login item follows a change between the field and the record, not the record's value alone.
// The field starts as true, so a first true does nothing, false removes the entry, a repeated
// false does nothing, and the next true adds it.
TEST_F(SettingsTest, LoginItemChangesOnlyWhenShowIconChanges) {
    const Value hide(Dictionary{{"ZB_ShowIcnLogInPC", Value(false)}});
    const Value show(Dictionary{{"ZB_ShowIcnLogInPC", Value(true)}});

    // The first read with YES matches the start value: nothing is called.
    writePreferences(show);
    auto controller = startController();
    EXPECT_FALSE(agentInLoginItems(*controller));

    // The change to NO takes the agent out.
    controller->loginItems().loginEntry(controller->locator().ownBundlePath(), true);
    ASSERT_TRUE(agentInLoginItems(*controller));
    writePreferences(hide);
    // The login item is updated even when the read builds no menu.
    controller->menu().checkAppDataPlist(false);
    EXPECT_FALSE(agentInLoginItems(*controller));
    EXPECT_FALSE(controller->state().mShowIcnLogInPC);

    // Further reads with NO call nothing: an entry put back stays.
    controller->loginItems().loginEntry(controller->locator().ownBundlePath(), true);
    controller->menu().checkAppDataPlist(true);
    controller->menu().checkAppDataPlist(false);
    EXPECT_TRUE(agentInLoginItems(*controller));

    // The change to YES puts the agent in; the next reads with YES call nothing.
    clearLoginItems();
    writePreferences(show);
    controller->menu().checkAppDataPlist(true);
    EXPECT_TRUE(agentInLoginItems(*controller));
    EXPECT_TRUE(controller->state().mShowIcnLogInPC);
    // The entry is removed behind the agent's back. If it came back, the read would have acted on
    // an unchanged value.
    clearLoginItems();
    controller->menu().checkAppDataPlist(false);
    EXPECT_FALSE(agentInLoginItems(*controller));
}

// SetUp leaves no preferences file, so each read here finds no record. It then adds the login item
// whatever the flag says, and changes none of the four fields.
TEST_F(SettingsTest, EveryReadWithoutRecordPutsTheAgentIn) {
    auto controller = startController();
    EXPECT_TRUE(agentInLoginItems(*controller)); // the start-up read
    // With the flag at false, an entry that appears cannot come from the flag, and a read that set
    // it to true would be caught below.
    state->mShowIcnLogInPC = false;
    // Covers both kinds of read, and the repeated true shows that a second read of the same kind
    // acts again.
    for (bool createMenu : {false, true, true}) {
        // The entry must be gone before each read, or one left from the round before would pass
        // the check.
        clearLoginItems();
        ASSERT_FALSE(agentInLoginItems(*controller));
        controller->menu().checkAppDataPlist(createMenu);
        EXPECT_TRUE(agentInLoginItems(*controller)) << "createMenu " << createMenu;
        EXPECT_FALSE(controller->state().mShowIcnLogInPC);
        EXPECT_EQ(fieldsOf(*controller), (Fields{false, 0, false, false}));
    }
    // Only one entry, however often it is asked for.
    EXPECT_EQ(
        QDir(QString::fromStdString(perch::autostart::userFolder())).entryList(QDir::Files).size(),
        1);
}

} // namespace
