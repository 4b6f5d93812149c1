// Preferences files that hold no usable record, or records with unusable parts: each read ends
// in "no settings record" or "key absent", and completes.
#include "LogCapture.h"
#include "SettingsFixture.h"

#include "menu/StatusMenuPart.h"
#include "platform/core/PropertyList.h"
#include "platform/typedstream/TypedStreamEncoder.h"
#include "settings/SettingsRecord.h"

#include <QDir>
#include <QFile>
#include <QMenu>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using perch::Array;
using perch::Bytes;
using perch::Dictionary;
using perch::Value;
using perch::test::number;
using perch::test::SettingsTest;

// The QByteArray constructor with a length copies the bytes, so the result does not depend on the
// argument's lifetime, and zero bytes inside it are kept.
QByteArray bytesOf(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}
QByteArray binaryPlist(const Value& value) { return bytesOf(perch::plist::toBinary(value)); }
QByteArray xmlPlist(const Value& value) {
    return QByteArray::fromStdString(perch::plist::toXml(value));
}
// Gives the archive as a data value, the form in which ZB_AppSetting has to hold the record.
Value archived(const Value& value) { return Value(perch::typedstream::encode(value)); }
// Puts the value under ZB_AppSetting just as it is given, so a case can pass an archive, an
// unarchived record or a value of another type.
QByteArray preferences(const Value& appSetting) {
    return binaryPlist(Value(Dictionary{{"ZB_AppSetting", appSetting}}));
}
// Wraps an empty array depth times, so depth 0 is the empty array itself and nested(3) is four
// arrays, one inside the other.
Value nested(int depth) {
    Value value(Array{});
    for (int i = 0; i < depth; ++i)
        value = Value(Array{value});
    return value;
}
// A record that the read recognises by its application state 7.
Value record(Dictionary more = {}) {
    // The state goes in after the caller's entries, so each record made here carries the 7 that
    // the tests look for, whatever else it holds.
    more.emplace_back("ZB_AppState", number(7));
    return Value(std::move(more));
}

// A binary property list written byte by byte: {"ZB_AppSetting": archive, "Name": name}, the
// name as a UTF-16 string that may hold U+0000 (which the writers above cannot put in a string).
QByteArray preferencesWithName(const Bytes& archive, const std::u16string& name) {
    QByteArray file("bplist00");
    std::vector<int> offsets;
    // Notes where an object starts before appending it. The position in offsets is the object's
    // number, so the order of the calls below has to match the references in the dictionary.
    auto object = [&](const QByteArray& bytes) {
        offsets.push_back(static_cast<int>(file.size()));
        file += bytes;
    };
    // Object 0 is a dictionary of two entries: the keys are objects 1 and 2, their values objects
    // 3 and 4. The four calls that follow must append them in that order.
    object(QByteArray("\xD2\x01\x02\x03\x04", 5));
    // The low half of the marker byte is the length: D is 13, the characters of ZB_AppSetting, and
    // the 4 in the next marker counts those of Name.
    object("\x5D" + QByteArray("ZB_AppSetting"));
    object("\x54" + QByteArray("Name"));
    // Data whose length follows as a two-byte big-endian integer, so the archive must stay below
    // 65536 bytes. A length of 300 would be written as 01 2C.
    object(QByteArray("\x4F\x11", 2) + char(archive.size() >> 8) + char(archive.size() & 0xFF) +
           bytesOf(archive));
    // The low four bits hold the number of UTF-16 units, so a name of four units gives 0x64. The
    // name can have at most 14 units, because 15 there announces a separate length.
    QByteArray utf16(1, char(0x60 | name.size()));
    for (char16_t unit : name)
        utf16 += QByteArray(1, char(unit >> 8)) + char(unit & 0xFF);
    object(utf16);
    // The offset table begins right after the last object. Offsets are written in two bytes each,
    // high byte first, which limits the objects to the first 65536 bytes of the file.
    const int table = static_cast<int>(file.size());
    for (int offset : offsets)
        file += QByteArray(1, char(offset >> 8)) + char(offset & 0xFF);
    // The bytes left at zero matter too: those for the root object's number stay 0, which makes
    // the dictionary the root. The object count and the table's offset are eight-byte big-endian
    // fields, so their low bytes come last.
    QByteArray trailer(32, '\0');
    trailer[6] = 2;                     // bytes per offset
    trailer[7] = 1;                     // bytes per object reference
    trailer[15] = char(offsets.size()); // objects
    trailer[30] = char(table >> 8);     // offset table's offset
    trailer[31] = char(table & 0xFF);
    return file + trailer;
}

// Tells the two results apart by state and login items: NoRecord leaves mAppState at 0 and the
// agent in the login items, Record gives 7 and no login item.
enum class Outcome { NoRecord, Record };

// One file and what reading it must lead to. Both table-driven tests that read such files use it,
// but jobItems is compared in the first one alone.
struct Case {
    const char* name;
    QByteArray file;
    Outcome outcome;
    QStringList jobItems; // added by a read with createMenu, when there is a record
};

TEST_F(SettingsTest, BadInputEndsInNoRecordOrKeyAbsent) {
    const QByteArray good = preferences(archived(record()));
    Bytes truncatedArchive = perch::typedstream::encode(record());
    // Half of a valid archive: it begins as a good one does, so the decoder has to notice the
    // missing end rather than a wrong beginning.
    truncatedArchive.resize(truncatedArchive.size() / 2);
    // Moved into its case below instead of copied, so no second case can use it.
    Array million(1000000, Value(Dictionary{}));

    // The last cases keep the record and lose only the unusable parts. Of the six mixed job
    // entries just the dictionary with number 4 becomes an item, untitled and numbered 1000 + 4.
    // With "4" as a string the number counts as absent, which gives job 0 and "=1000".
    const Case cases[] = {
        {"empty file", QByteArray(), Outcome::NoRecord, {}},
        {"not a property list", "ZB_AppSetting = <00>;\n", Outcome::NoRecord, {}},
        {"truncated binary property list", good.left(good.size() - 9), Outcome::NoRecord, {}},
        {"truncated XML property list",
         xmlPlist(Value(Dictionary{{"ZB_AppSetting", archived(record())}})).left(200),
         Outcome::NoRecord,
         {}},
        {"root is an array",
         binaryPlist(Value(Array{Value(Dictionary{{"ZB_AppSetting", archived(record())}})})),
         Outcome::NoRecord,
         {}},
        {"root is a string", xmlPlist(Value("ZB_AppSetting")), Outcome::NoRecord, {}},
        {"no ZB_AppSetting",
         binaryPlist(Value(Dictionary{{"ZB_Other", archived(record())}})),
         Outcome::NoRecord,
         {}},
        {"ZB_AppSetting is a string", preferences(Value("ZB_AppState")), Outcome::NoRecord, {}},
        {"ZB_AppSetting is the record unarchived", preferences(record()), Outcome::NoRecord, {}},
        {"ZB_AppSetting is empty data", preferences(Value(Bytes{})), Outcome::NoRecord, {}},
        {"ZB_AppSetting is no archive",
         preferences(Value(Bytes{'b', 'p', 'l', 'i', 's', 't'})),
         Outcome::NoRecord,
         {}},
        {"ZB_AppSetting is a truncated archive",
         preferences(Value(truncatedArchive)),
         Outcome::NoRecord,
         {}},
        {"ZB_AppSetting archives an array",
         preferences(archived(Value(Array{record()}))),
         Outcome::NoRecord,
         {}},
        {"ZB_AppSetting archives a string",
         preferences(archived(Value("record"))),
         Outcome::NoRecord,
         {}},
        {"record nested a thousand deep",
         preferences(archived(record({{"ZB_JobMdlArray", nested(1000)}}))),
         Outcome::NoRecord,
         {}},
        {"property list nested a thousand deep",
         binaryPlist(
             Value(Dictionary{{"ZB_AppSetting", archived(record())}, {"Deep", nested(1000)}})),
         Outcome::NoRecord,
         {}},
        {"a million job entries",
         preferences(archived(record({{"ZB_JobMdlArray", Value(std::move(million))}}))),
         Outcome::NoRecord,
         {}},
        {"job list longer than a menu can hold",
         preferences(archived(
             record({{"ZB_JobMdlArray",
                      Value(Array(perch::menu::kMaxJobEntries + 1, Value(Dictionary{})))}}))),
         Outcome::Record,
         {}},
        {"ZB_JobMdlArray is no array",
         preferences(
             archived(record({{"ZB_JobMdlArray", Value(Dictionary{{"ZBMenu_Num", number(1)}})}}))),
         Outcome::Record,
         {}},
        {"job entries that are no dictionaries",
         preferences(archived(
             record({{"ZB_JobMdlArray", Value(Array{Value("A"), number(2), Value(Bytes{1}),
                                                    Value(Dictionary{{"ZBMenu_Num", number(4)}}),
                                                    Value(perch::Null{}), nested(3)})}}))),
         Outcome::Record,
         {"=1004"}},
        {"values of the wrong type",
         preferences(archived(
             record({{"ZB_IsModal", Value("YES")},
                     {"ZB_ShowIcnLogInPC", Value(Bytes{0})},
                     {"ZB_JobMdlArray",
                      Value(Array{Value(Dictionary{{"ZBMenu_Num", Value("4")},
                                                   {"ZBMenu_TitleStr", number(1)},
                                                   {"ZBMenu_FuncType", Value("x")}})})}}))),
         Outcome::Record,
         {"=1000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one preferences folder and one set of login items. Both are reset before
        // the controller starts, because its start already reads the file; a login item left by an
        // earlier case would make a Record case fail.
        QDir(preferencesFolder()).removeRecursively();
        writePreferencesBytes(c.file);
        clearLoginItems();
        auto controller = startController();
        const bool noRecord = c.outcome == Outcome::NoRecord;
        // Without a record the read puts the agent into the login items and sets no field.
        EXPECT_EQ(agentInLoginItems(*controller), noRecord);
        EXPECT_EQ(controller->state().mAppState, noRecord ? 0u : 7u);
        // The wrong-type case gives ZB_IsModal a string and ZB_ShowIcnLogInPC data. Both fields
        // must still have the values they have without those keys.
        EXPECT_FALSE(controller->state().mModalFlag);
        EXPECT_TRUE(controller->state().mShowIcnLogInPC);
        if (noRecord)
            continue;
        // The menu may already hold items from the start, so the comparison covers just what the
        // next read appends from index base on.
        const QMenu& menu = *controller->menu().statusMenu();
        const int base = static_cast<int>(menu.actions().size());
        controller->menu().checkAppDataPlist(true);
        EXPECT_EQ(menuItems(menu, base), c.jobItems);
    }
}

// libplist refuses to hand out such strings as C strings, with an assertion that ends the process.
TEST_F(SettingsTest, StringsHoldingNulEndWithoutHarm) {
    const Bytes archive = perch::typedstream::encode(record());
    // The writer cannot put a NUL into a string, so a plain name is written first and then
    // replaced in the finished XML. The explicit length 4 keeps the literal from ending at its
    // NUL.
    QByteArray xmlWithNul =
        xmlPlist(Value(Dictionary{{"ZB_AppSetting", Value(archive)}, {"Name", Value("Scan")}}));
    xmlWithNul.replace("Scan", QByteArray("Sc\0n", 4));
    // The first case is the control: it shows that the handwritten binary layout is readable, so
    // the missing record in the second case comes from U+0000 and not from a mistake in the
    // layout.
    const Case cases[] = {
        {"binary, UTF-16 string", preferencesWithName(archive, u"Scan"), Outcome::Record, {}},
        {"binary, UTF-16 string holding U+0000",
         preferencesWithName(archive, std::u16string(u"Sc\0n", 4)),
         Outcome::NoRecord,
         {}},
        {"XML, string holding a NUL byte", xmlWithNul, Outcome::Record, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writePreferencesBytes(c.file);
        clearLoginItems();
        const auto controller = startController();
        EXPECT_EQ(controller->state().mAppState, c.outcome == Outcome::NoRecord ? 0u : 7u);
        EXPECT_EQ(agentInLoginItems(*controller), c.outcome == Outcome::NoRecord);
    }
}

// A damaged file is reported once, however often the menu reads it, and the agent's diagnostics
// say why it holds no record; a good file clears that.
TEST_F(SettingsTest, DamagedFileIsReportedOnceWithItsReason) {
    // The property list is well formed and the key does hold data, so the failure lies in decoding
    // the record, which is the reason expected below.
    writePreferencesBytes("<plist><dict><key>ZB_AppSetting</key><data>AAAA</data></dict></plist>");
    // Capturing has to begin before the controller starts, since that start is the first of three
    // reads and the one expected to log.
    const perch::test::LogCapture capture("perch.settings");
    auto controller = startController();
    controller->menu().checkAppDataPlist(true);
    controller->menu().checkAppDataPlist(true);
    const QString problem = controller->menu().settingsProblem();
    EXPECT_TRUE(
        problem.startsWith("the settings record of " + preferencesPath() + " does not decode: "))
        << problem.toStdString();
    EXPECT_EQ(capture.lines(),
              QStringList{"perch.settings: " + problem + " (the default job items stand in)"});

    // The problem text is brought up to date by a read, not by writing the file, so the menu has
    // to read again before it is empty. The line count stays at 1 because the good read logs
    // nothing.
    writePreferences(Value(Dictionary{{"ZB_AppState", number(7)}}));
    controller->menu().checkAppDataPlist(true);
    EXPECT_EQ(controller->menu().settingsProblem(), QString());
    EXPECT_EQ(capture.lines().size(), 1);
}

TEST_F(SettingsTest, FolderAtThePathIsNoRecord) {
    // Makes a folder under the very name of the preferences file, so the path exists but has no
    // content to read.
    ASSERT_TRUE(QDir().mkpath(preferencesPath()));
    auto controller = startController();
    EXPECT_TRUE(agentInLoginItems(*controller));
    EXPECT_EQ(controller->state().mAppState, 0u);
}

// Something other than a regular file at the preferences path: a fifo without a writer, a
// device without end, a folder. Every read ends at once in "no settings record". A read that
// waits on the fifo is set free after kReleaseAfter, so that the test fails rather than hangs.
TEST_F(SettingsTest, PreferencesThatAreNoRegularFile) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kReleaseAfter = std::chrono::seconds(10);
    struct Thing {
        const char* name;
        std::function<bool(const QByteArray& path)> make;
    };
    // Opening a fifo for reading normally waits for a writer, and /dev/zero, reached here through
    // a symbolic link, delivers bytes without end. Each call returns whether the thing was made.
    const Thing things[] = {
        {"fifo", [](const QByteArray& path) { return mkfifo(path.constData(), 0600) == 0; }},
        {"device",
         [](const QByteArray& path) { return symlink("/dev/zero", path.constData()) == 0; }},
        {"folder", [](const QByteArray& path) { return mkdir(path.constData(), 0700) == 0; }},
    };
    for (const Thing& c : things) {
        SCOPED_TRACE(c.name);
        // The calls in things fail when the path already exists and do not create parent folders,
        // so the folder is removed and then made anew.
        QDir(preferencesFolder()).removeRecursively();
        QDir().mkpath(preferencesFolder());
        const QByteArray path = QFile::encodeName(preferencesPath());
        ASSERT_TRUE(c.make(path));
        clearLoginItems();

        std::atomic<bool> done = false;
        // The thread uses done and path by reference, so it must be joined before they go out of
        // scope at the end of the round. It looks at done every 50 ms, so a quick read does not
        // cost the full ten seconds.
        std::thread release([&] {
            for (const auto start = Clock::now(); !done && Clock::now() - start < kReleaseAfter;)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (const int fd = open(path.constData(), O_WRONLY | O_NONBLOCK); !done && fd >= 0)
                close(fd);
        });
        // The measured time covers two reads, the one at the start and the explicit one without
        // createMenu.
        const auto start = Clock::now();
        auto controller = startController();
        controller->menu().checkAppDataPlist(false);
        const auto took = Clock::now() - start;
        // Must be set before the join, or the join would wait until kReleaseAfter has passed.
        done = true;
        release.join();

        // The limit is 5 seconds, half the release time, so a read that got on only because the
        // thread freed it after 10 seconds is counted as a failure.
        EXPECT_LT(took, kReleaseAfter / 2);
        EXPECT_TRUE(agentInLoginItems(*controller));
        EXPECT_EQ(controller->state().mAppState, 0u);
    }
}

} // namespace
