// PerchScan's preferences writer: JSON description to settings record, the file it writes, and
// the agent reading that file.
#include "SettingsFixture.h"

#include "SettingsJson.h"
#include "platform/core/PropertyList.h"
#include "platform/ui/LocalizedText.h"
#include "settings/SettingsRecord.h"

#include <QDir>
#include <QFile>
#include <QMenu>

namespace {

using perch::Array;
using perch::Dictionary;
using perch::Value;
using perch::test::BundleTree;
using perch::test::homeDir;
using perch::test::SettingsTest;

// The value of one JSON value written as text, read as the value of a record's key.
Value fromJsonText(const QByteArray& text) {
    // The text is wrapped in an object under the key "v", because settingsRecordFromJson accepts
    // nothing but an object at the top.
    std::string error;
    const auto record = settingsRecordFromJson("{\"v\": " + text.toStdString() + "}", &error);
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded here and the next line falls back to a default Value instead of following a null
    // pointer.
    EXPECT_TRUE(record && record->find("v")) << text.toStdString() << ": " << error;
    return record && record->find("v") ? *record->find("v") : Value();
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed assertion leaves only this helper; the calling test runs on with the failure recorded.
void writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(text), text.size());
}

// The settings record in the preferences file at path, read as the agent reads it.
std::optional<Value> recordInFile(const QString& path) {
    // Undoes the writer's layers one by one: property list, archive bytes inside it, then the
    // dictionary in the archive. A failure at any layer gives nullopt. The list stays in scope
    // while the pointer to the archive is used.
    const auto preferences = perch::plist::readFile(QFile::encodeName(path).toStdString());
    const perch::Bytes* archive =
        preferences ? perch::menu::settingsArchive(*preferences) : nullptr;
    return archive ? perch::menu::decodeDataToDict(*archive) : std::nullopt;
}

// Whole numbers that fit 32 bits get type code 'i', larger ones 'q': -2147483648 is the last that
// still fits on the negative side, 2147483648 the first that does not on the positive. 0.5 and
// 1e300 become reals with code 'd'.
TEST(PreferencesDescription, JsonValuesAsSettingsValues) {
    struct Case {
        QByteArray json;
        Value value;
        char objCType; // of an integer or real; 0 for other values
    };
    const Case cases[] = {
        {"true", Value(true), 0},
        {"false", Value(false), 0},
        {"0", Value::integer(0), 'i'},
        {"306", Value::integer(306), 'i'},
        {"-2147483648", Value::integer(-2147483648LL), 'i'},
        {"2147483648", Value::integer(2147483648LL), 'q'},
        {"-9007199254740991", Value::integer(-9007199254740991LL), 'q'},
        {"0.5", Value::real(0.5), 'd'},
        {"1e300", Value::real(1e300), 'd'},
        {"\"Scan to \\u00e4\"", Value("Scan to \xC3\xA4"), 0},
        {"\"\"", Value(""), 0},
        {"null", Value(perch::Null{}), 0},
        {"[1, \"a\", [true]]",
         Value(Array{Value::integer(1), Value("a"), Value(Array{Value(true)})}), 0},
        {"{\"b\": 1, \"a\": {}}",
         Value(Dictionary{{"a", Value(Dictionary{})}, {"b", Value::integer(1)}}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        const Value value = fromJsonText(c.json);
        EXPECT_EQ(value, c.value);
        // The accessor gives null for other kinds, so the type code is checked only where there is
        // one.
        if (const perch::Integer* integer = value.asInteger()) {
            EXPECT_EQ(integer->objCType, c.objCType);
        }
        if (const perch::Real* real = value.asReal()) {
            EXPECT_EQ(real->objCType, c.objCType);
        }
    }
}

// A usable description is one JSON object whose members become the record's keys. All other input
// must give no record and a message.
TEST(PreferencesDescription, OnlyAJsonObjectDescribesARecord) {
    std::string error;
    const auto record =
        settingsRecordFromJson(R"({"ZB_IsModal": true, "ZB_AppState": 306})", &error);
    ASSERT_TRUE(record.has_value()) << error;
    EXPECT_EQ(*record,
              Value(Dictionary{{"ZB_AppState", Value::integer(306)}, {"ZB_IsModal", Value(true)}}));

    // "[{}]" and the quoted string are valid JSON but not objects; the other three texts do not
    // parse at all.
    for (const std::string json : {"", "not json", "[{}]", "\"ZB_IsModal\"", "{\"a\": "}) {
        // Cleared on each round, as a message left from the text before would satisfy the check
        // below.
        error.clear();
        EXPECT_EQ(settingsRecordFromJson(json, &error), std::nullopt) << json;
        EXPECT_FALSE(error.empty()) << json;
    }
}

// The option wins over the environment variable, and with neither the path is empty. With the
// variable set to /b.json, "--settings /a.json" still gives /a.json.
TEST(PreferencesDescription, PathFromOptionElseEnvironment) {
    // A value inherited from the shell that runs the tests would spoil the first two expectations.
    qunsetenv("PERCH_SCAN_SETTINGS");
    EXPECT_EQ(settingsDescriptionPath({"PerchScan"}), QString());
    EXPECT_EQ(settingsDescriptionPath({"PerchScan", "--settings", "/a.json"}), "/a.json");
    qputenv("PERCH_SCAN_SETTINGS", "/b.json");
    EXPECT_EQ(settingsDescriptionPath({"PerchScan"}), "/b.json");
    EXPECT_EQ(settingsDescriptionPath({"PerchScan", "--settings", "/a.json"}), "/a.json");
    // An option at the end with no path after it counts as not given, so the variable decides.
    EXPECT_EQ(settingsDescriptionPath({"PerchScan", "--settings"}), "/b.json");
    qunsetenv("PERCH_SCAN_SETTINGS");
}

// The record must come back the same from a binary and an XML file, with one change: a boolean is
// archived as a number of type 'c', so false returns as integer 0. The folder listing at the end
// includes hidden files, so a leftover working file with a dot name would be noticed too.
TEST_F(SettingsTest, WrittenFileHoldsTheArchivedRecordInEitherForm) {
    const Value record(Dictionary{
        {"ZB_IsModal", Value(false)},
        {"ZB_AppState", Value::integer(306, 'i')},
        {"ZB_JobMdlArray", Value(Array{Value(Dictionary{{"ZBMenu_TitleStr", Value("A")}})})}});
    const Value expected(Dictionary{
        {"ZB_IsModal", Value::integer(0, 'c')},
        {"ZB_AppState", Value::integer(306, 'i')},
        {"ZB_JobMdlArray", Value(Array{Value(Dictionary{{"ZBMenu_TitleStr", Value("A")}})})}});
    // The leading bytes show which form was really written. Both rounds use the same path, so the
    // second also replaces an existing file.
    for (const auto& [format, start] :
         {std::pair{PreferencesFormat::Binary, QByteArray("bplist00")},
          std::pair{PreferencesFormat::Xml, QByteArray("<?xml")}}) {
        writePreferences(record, format);
        EXPECT_TRUE(fileBytes(preferencesPath()).startsWith(start));
        const auto preferences = perch::plist::readFile(preferencesPath().toStdString());
        ASSERT_TRUE(preferences && preferences->asDictionary());
        // The file holds one key at the top; the settings are inside the archive and not beside
        // it.
        EXPECT_EQ(preferences->asDictionary()->size(), 1u);
        EXPECT_EQ(recordInFile(preferencesPath()), expected);
    }
    // Each write replaced the file whole, through a file of its own.
    EXPECT_EQ(QDir(preferencesFolder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(preferencesPath()).fileName()});
}

// The first call, with neither option nor variable, must write nothing. The second finds the
// description through the variable and writes its one setting.
TEST_F(SettingsTest, DescriptionNamedByTheEnvironmentIsWritten) {
    const auto scanApp = BundleTree::bundleAt(tree.mainAppPath());
    ASSERT_TRUE(scanApp);
    qunsetenv("PERCH_SCAN_SETTINGS");
    writeDescribedPreferences({"PerchScan"}, &*scanApp);
    EXPECT_FALSE(QFile::exists(preferencesPath()));

    const QString description = homeDir() + "/settings.json";
    writeText(description, R"({"ZB_AppState": 12})");
    qputenv("PERCH_SCAN_SETTINGS", QFile::encodeName(description));
    writeDescribedPreferences({"PerchScan"}, &*scanApp);
    // The variable belongs to the whole process, so it is removed at once and cannot reach later
    // tests.
    qunsetenv("PERCH_SCAN_SETTINGS");
    EXPECT_EQ(recordInFile(preferencesPath()),
              Value(Dictionary{{"ZB_AppState", Value::integer(12)}}));
}

TEST_F(SettingsTest, FailedWriteSaysWhyAndLeavesTheFile) {
    std::string reason;
    // A plain file stands where the path needs a folder, so the write fails whatever the user's
    // permissions are.
    writeText(homeDir() + "/plain-file", "x");
    EXPECT_FALSE(writePreferencesFile((homeDir() + "/plain-file/prefs.plist").toStdString(),
                                      Value(Dictionary{}), PreferencesFormat::Binary, &reason));
    EXPECT_FALSE(reason.empty());

    // A description that cannot be used leaves the file as it was.
    QString error;
    const auto scanApp = BundleTree::bundleAt(tree.mainAppPath());
    ASSERT_TRUE(scanApp);
    // A real record is in place first, so the byte comparison at the end would show any loss or
    // rewriting by the two failed calls.
    writePreferences(Value(Dictionary{{"ZB_AppState", Value::integer(1)}}));
    const QByteArray before = fileBytes(preferencesPath());
    const QString description = homeDir() + "/settings.json";
    // The text breaks off after the colon and does not parse. The second attempt below names a
    // description that does not exist.
    writeText(description, "{\"ZB_AppState\": ");
    error.clear();
    EXPECT_FALSE(writePreferencesFromDescription(description, &*scanApp, &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(writePreferencesFromDescription(homeDir() + "/missing.json", &*scanApp, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(fileBytes(preferencesPath()), before);
}

// Runs the whole way from JSON through the preferences file to the agent's fields and menu. A
// job's tag is 1000 plus its number: -1 gives 999 and 2 gives 1002. The last job has no number and
// takes the 2 before it, so two items share the tag 1002.
TEST_F(SettingsTest, AgentReadsWhatTheMainApplicationWroteFromItsDescription) {
    const QString description = homeDir() + "/settings.json";
    writeText(description, R"({
        "ZB_IsModal": true,
        "ZB_AppState": 306,
        "ZB_StartAppPlugInScn": true,
        "ZB_ShowIcnLogInPC": false,
        "ZB_JobMdlArray": [
            {"ZBMenu_Num": -1, "ZBMenu_FuncType": 0, "ZBMenu_BtnState": 1},
            {"ZBMenu_Num": 2, "ZBMenu_TitleStr": "Scan to Mail", "ZBMenu_FuncType": 1},
            {"ZBMenu_TitleStr": "Scan again"}
        ]
    })");
    const auto scanApp = BundleTree::bundleAt(tree.mainAppPath());
    ASSERT_TRUE(scanApp);
    // Writer and fixture must agree on the path before anything is written, or the later checks
    // would look at another file.
    ASSERT_EQ(preferencesFilePath(&*scanApp), preferencesPath());
    writeDescribedPreferences({"PerchScan", "--settings", description}, &*scanApp);

    auto controller = startController();
    EXPECT_TRUE(controller->state().mModalFlag);
    EXPECT_EQ(controller->state().mAppState, 306u);
    EXPECT_TRUE(controller->state().mStartingAppPlugInScn);
    EXPECT_FALSE(controller->state().mShowIcnLogInPC);
    const QMenu& menu = *controller->menu().statusMenu();
    // Counts the items already in the menu, so that only those added by the next read are
    // compared.
    const int base = static_cast<int>(menu.actions().size());
    controller->menu().checkAppDataPlist(true);
    EXPECT_EQ(menuItems(menu, base),
              (QStringList{perch::localizedText("JobList_Def00", &*ownBundle) + "=999", "-",
                           "Scan to Mail=1002", "Scan again=1002"}));
}

} // namespace
