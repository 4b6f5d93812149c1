// Where the preferences file is looked for, on both sides of system 10.8, and the cached version.
#include "SettingsFixture.h"

#include "platform/system/SystemVersion.h"

namespace {

using perch::Dictionary;
using perch::SystemVersion;
using perch::Value;
using perch::test::number;
using perch::test::SettingsTest;

class PlistPathTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        PerchApp_Utility::resetOSVersionForTesting();
    }
    void TearDown() override {
        SystemVersion::restoreForTesting();
        PerchApp_Utility::resetOSVersionForTesting();
        SettingsTest::TearDown();
    }

    static void useVersion(std::optional<std::int32_t> version) {
        SystemVersion::setForTesting(version);
        PerchApp_Utility::resetOSVersionForTesting();
    }
};

TEST_F(PlistPathTest, BothSidesOf10_8WithEachCombinationOfFiles) {
    enum Read { None, WithExtension, Bare };
    struct Case {
        std::optional<std::int32_t> version;
        bool withExtension;
        bool bare;
        bool bareChosen;
        Read read;
    };
    const std::optional<std::int32_t> failed;
    const Case cases[] = {
        {0x1075, false, false, false, None},
        {0x1075, true, false, false, WithExtension},
        {0x1075, false, true, false, None},
        {0x1075, true, true, false, WithExtension},
        {0x107F, true, true, false, WithExtension},
        {0x1080, false, false, false, None},
        {0x1080, true, false, false, WithExtension},
        {0x1080, false, true, false, None},
        {0x1080, true, true, true, Bare},
        {SystemVersion::kModern, false, true, false, None},
        {SystemVersion::kModern, true, true, true, Bare},
        {failed, true, false, false, WithExtension},
        {failed, true, true, false, WithExtension},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "version " << std::hex << c.version.value_or(0) << ", file with extension "
                     << c.withExtension << ", bare file " << c.bare);
        QDir(preferencesFolder()).removeRecursively();
        if (c.withExtension)
            writePreferences(Value(Dictionary{{"ZB_AppState", number(1)}}));
        if (c.bare)
            writePreferences(Value(Dictionary{{"ZB_AppState", number(2)}}), PreferencesFormat::Xml,
                             false);
        useVersion(c.version);

        EXPECT_EQ(PerchApp_Utility::getPlistPath(), preferencesPath(!c.bareChosen));
        // The start-up read takes the file the path names, or finds no record there.
        auto controller = startController();
        EXPECT_EQ(controller->state().mAppState, std::uint32_t(c.read == None ? 0 : c.read));
    }
}

TEST_F(PlistPathTest, NoPathWithoutMainApplicationOrUsableIdentifier) {
    const Value scanInfo = perch::test::BundleTree::builtInfo(QStringLiteral(PERCH_SCAN_APP));
    const QString program = QStringLiteral(PERCH_SCAN_APP "/Contents/MacOS/PerchScan");
    struct Case {
        const char* name;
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
            agent = other.makeAgent(QStringLiteral("PerchAgent.app"));
        } else {
            Dictionary info = *scanInfo.asDictionary();
            std::erase_if(info,
                          [](const auto& entry) { return entry.first == "CFBundleIdentifier"; });
            if (!c.identifier->isNull())
                info.emplace_back("CFBundleIdentifier", *c.identifier);
            other.makeBundle(QStringLiteral("PerchScan.app"), Value(info), program);
            agent = other.makeAgent(QStringLiteral("PerchScan.app/Contents/PerchAgent.app"));
        }
        other.makeMain(agent);
        EXPECT_EQ(PerchApp_Utility::getPlistPath(), QString());
    }
}

TEST_F(PlistPathTest, VersionIsAskedOnceAndAFailureAgain) {
    useVersion(std::nullopt);
    EXPECT_EQ(PerchApp_Utility::currentOSVersion(), 0);
    SystemVersion::setForTesting(0x1080);
    EXPECT_EQ(PerchApp_Utility::currentOSVersion(), 0x1080);
    SystemVersion::setForTesting(0x1075);
    EXPECT_EQ(PerchApp_Utility::currentOSVersion(), 0x1080);
    SystemVersion::setForTesting(std::nullopt);
    EXPECT_EQ(PerchApp_Utility::currentOSVersion(), 0x1080);
}

} // namespace
