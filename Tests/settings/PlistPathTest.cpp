// Where the preferences file is looked for, on both sides of system 10.8, and the cached version.
#include "SettingsFixture.h"

#include "platform/system/SystemVersion.h"
#include "settings/PreferencesLocation.h"

#include <vector>

namespace {

using perch::Dictionary;
using perch::SystemVersion;
using perch::Value;
using perch::settings::preferencesFilePath;
using perch::settings::SystemVersionCache;
using perch::test::number;
using perch::test::SettingsTest;

// Sets up known combinations of the two files. Their different ZB_AppState values let a test tell
// from the agent's state which file was read.
class PlistPathTest : public SettingsTest {
protected:
    // Only the files asked for: "<identifier>.plist" with ZB_AppState 1, the bare one with 2.
    static void writeFiles(bool withExtension, bool bare) {
        // The folder goes first so that no file of an earlier case remains. With both flags false
        // nothing is written afterwards, and the case runs without any preferences file.
        QDir(preferencesFolder()).removeRecursively();
        if (withExtension)
            writePreferences(Value(Dictionary{{"ZB_AppState", number(1)}}));
        if (bare)
            writePreferences(Value(Dictionary{{"ZB_AppState", number(2)}}), PreferencesFormat::Xml,
                             false);
    }
};

// The bare file is chosen only if the version is at least 0x1080 and both files exist. In every
// other row the path has the extension, even where only the bare file is there, so that path can
// name a missing file. A version of 0 counts as older than 10.8, and 0x107F is the last value
// below the limit.
TEST_F(PlistPathTest, BothSidesOf10_8WithEachCombinationOfFiles) {
    struct Case {
        std::int32_t version; // 0: the version could not be read
        bool withExtension;
        bool bare;
        bool bareChosen;
    };
    const Case cases[] = {
        {0x1075, false, false, false},
        {0x1075, true, false, false},
        {0x1075, false, true, false},
        {0x1075, true, true, false},
        {0x107F, true, true, false},
        {0x1080, false, false, false},
        {0x1080, true, false, false},
        {0x1080, false, true, false},
        {0x1080, true, true, true},
        {SystemVersion::kModern, false, true, false},
        {SystemVersion::kModern, true, true, true},
        {0, true, false, false},
        {0, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "version " << std::hex << c.version << ", file with extension "
                     << c.withExtension << ", bare file " << c.bare);
        writeFiles(c.withExtension, c.bare);
        // The sense turns round here: preferencesPath takes whether the extension is wanted, and
        // the table says whether the bare file is chosen.
        EXPECT_EQ(preferencesFilePath(preferencesFolder(), "org.perch.PerchScan", c.version),
                  preferencesPath(!c.bareChosen));
    }
}

// The agent on this system: the start-up read takes the file the path names, or finds no record.
TEST_F(PlistPathTest, TheAgentReadsTheFileItsSystemNames) {
    // The values 0, 1 and 2 matter, as they are compared with mAppState below: 0 is the state left
    // when no record is read, 1 and 2 are what writeFiles stores in the two files.
    enum Read { None, WithExtension, Bare };
    struct Case {
        bool withExtension;
        bool bare;
        Read read;
    };
    // The third row is the easy one to get wrong: a bare file alone is not read, because the path
    // still names the file with the extension.
    const Case cases[] = {
        {false, false, None},
        {true, false, WithExtension},
        {false, true, None},
        {true, true, Bare},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "file with extension " << c.withExtension << ", bare file " << c.bare);
        writeFiles(c.withExtension, c.bare);
        // None expects the path with the extension as well. The locator gives a path whether or
        // not a file stands there, and only the read finds out.
        EXPECT_EQ(perch::agent::MainAppLocator(ownBundle).getPlistPath(),
                  preferencesPath(c.read != Bare));
        auto controller = startController();
        EXPECT_EQ(controller->state().mAppState, std::uint32_t(c.read));
    }
}

// An empty identifier or one with a slash gives an empty path, so "../org.perch.PerchScan" cannot
// lead out of the preferences folder. The comparison does not tell a null QString from an empty
// one, since Qt treats them as equal.
TEST(PreferencesFilePathTest, IdentifiersThatNameNoFile) {
    for (const std::string identifier : {"", "/", "../org.perch.PerchScan", "a/b"})
        EXPECT_EQ(preferencesFilePath(QStringLiteral("/home/u/Library/Preferences"), identifier,
                                      SystemVersion::kModern),
                  QString())
            << identifier;
}

// A failed query gives 0 and is not kept; the first success is kept for good. The calls give 0
// from the failure, 0x1080 from the second query, then 0x1080 again without a query, so asked ends
// at 2. The third answer, 0x1075, is there to show up if the cache asks once too often.
TEST(SystemVersionCacheTest, VersionIsAskedOnceAndAFailureAgain) {
    std::vector<std::optional<std::int32_t>> answers{std::nullopt, 0x1080, 0x1075};
    int asked = 0;
    SystemVersionCache version([&](std::int32_t& out) -> std::int32_t {
        // The counter moves on with each query, and at() throws if there are more queries than
        // answers.
        const auto answer = answers.at(static_cast<std::size_t>(asked++));
        // A nonzero result means failure, and out is left unset in that case.
        if (!answer)
            return -5550;
        out = *answer;
        return 0;
    });
    EXPECT_EQ(version.current(), 0);
    EXPECT_EQ(version.current(), 0x1080);
    EXPECT_EQ(version.current(), 0x1080);
    EXPECT_EQ(asked, 2);
}

// Each row takes away one thing the path is built from: the main application itself, or an
// identifier that is a non-empty string without a slash.
TEST_F(PlistPathTest, NoPathWithoutMainApplicationOrUsableIdentifier) {
    const Value scanInfo = perch::test::BundleTree::builtInfo(QStringLiteral(PERCH_CONTRACT_APP));
    const QString program = QStringLiteral(PERCH_CONTRACT_APP "/Contents/MacOS/PerchScan");
    struct Case {
        const char* name;
        // Two kinds of absence are kept apart: nullopt means that no main application is built,
        // while a Null value means that it is built but its information lacks the identifier key.
        std::optional<Value> identifier; // nullopt: no main application at all
    };
    const Case cases[] = {
        {"no main application", std::nullopt},
        {"no identifier", Value(perch::Null{})},
        {"empty identifier", Value("")},
        {"identifier with a slash", Value("../org.perch.PerchScan")},
        {"identifier that is no string", number(7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        perch::test::BundleTree other;
        QString agent;
        if (!c.identifier) {
            // The agent stands alone here, outside any PerchScan.app, so there is no main
            // application around it to find.
            agent = other.makeAgent(QStringLiteral("PerchAgent.app"));
        } else {
            // Works on a copy, so each case starts from the unchanged information of the built
            // application.
            Dictionary info = *scanInfo.asDictionary();
            // The old identifier must go before the new one is appended. The dictionary keeps its
            // entries in sequence, so emplace_back alone would leave two entries under the same
            // key.
            std::erase_if(info,
                          [](const auto& entry) { return entry.first == "CFBundleIdentifier"; });
            if (!c.identifier->isNull())
                info.emplace_back("CFBundleIdentifier", *c.identifier);
            other.makeBundle(QStringLiteral("PerchScan.app"), Value(info), program);
            // The agent is placed inside the main application's Contents folder, so that the
            // application is found and only its identifier can be the reason for the empty path.
            agent = other.makeAgent(QStringLiteral("PerchScan.app/Contents/PerchAgent.app"));
        }
        EXPECT_EQ(
            perch::agent::MainAppLocator(perch::test::BundleTree::bundleAt(agent)).getPlistPath(),
            QString());
    }
}

} // namespace
