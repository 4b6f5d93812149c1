// The device the data source watches: the environment, the configuration file, or the first
// device with buttons.
#include "SaneConfig.h"

#include "ScopedEnvironment.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using perch::sane::DeviceChoice;
using Kind = DeviceChoice::Kind;

struct ConfigurationCase {
    const char* name;
    std::string text;
    Kind kind;
    std::string device;
};

void PrintTo(const ConfigurationCase& configurationCase, std::ostream* os) {
    *os << configurationCase.name;
}

class SaneConfigurationTest : public ::testing::TestWithParam<ConfigurationCase> {};

TEST_P(SaneConfigurationTest, TextMakesTheChoice) {
    const DeviceChoice choice = perch::sane::parseConfiguration(GetParam().text, "sane.conf");
    EXPECT_EQ(choice.kind, GetParam().kind);
    EXPECT_EQ(choice.device, GetParam().device);
    EXPECT_FALSE(choice.reason.empty());
}

// The explicit length of 21 keeps the NUL in the last text: 10 bytes of group line, 7 of
// "Device=", then a, NUL, b and a newline. Without it the string would end after the a and name a
// device. A key before any group makes a text unusable, while a text without keys, or with an
// empty Device, leaves the choice to the first device with buttons.
INSTANTIATE_TEST_SUITE_P(
    Texts, SaneConfigurationTest,
    ::testing::Values(
        ConfigurationCase{"device", "[Scanner]\nDevice=genesys:libusb:001:004\n", Kind::Named,
                          "genesys:libusb:001:004"},
        ConfigurationCase{"comments and other keys",
                          "# mine\n[Other]\nDevice=x\n[Scanner]\nColour=red\nDevice=net:a:b\n",
                          Kind::Named, "net:a:b"},
        ConfigurationCase{"empty", "", Kind::FirstWithButtons, ""},
        ConfigurationCase{"no group", "# nothing yet\n", Kind::FirstWithButtons, ""},
        ConfigurationCase{"empty device", "[Scanner]\nDevice=\n", Kind::FirstWithButtons, ""},
        ConfigurationCase{"key outside a group", "Device=x\n", Kind::Unusable, ""},
        ConfigurationCase{"not text", std::string("[Scanner]\nDevice=\xff\xfe\n"), Kind::Unusable,
                          ""},
        ConfigurationCase{"NUL inside", std::string("[Scanner]\nDevice=a\0b\n", 21), Kind::Unusable,
                          ""}));

class SaneDeviceChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // QFile::open makes no folders, so the parent has to exist before writeConfiguration runs.
        QDir().mkpath(QFileInfo(path).path());
        QFile::remove(path);
    }
    void TearDown() override { QFile::remove(path); }

    void writeConfiguration(const QByteArray& text) {
        QFile file(path);
        // A failed ASSERT returns from this helper only; the calling test goes on. The file is
        // closed, and so flushed, at the end of the helper, before chooseDevice reads it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text), text.size());
    }

    // Computed once when the fixture is built, so a test that changes XDG_CONFIG_HOME later still
    // has the path it started with.
    const QString path = QString::fromStdString(perch::sane::configurationPath());
    perch::test::ScopedEnvironment noDevice{perch::sane::kDeviceVariable, std::nullopt};
};

TEST_F(SaneDeviceChoiceTest, FileIsUnderTheUsersConfigurationFolder) {
    EXPECT_EQ(path, qEnvironmentVariable("XDG_CONFIG_HOME") + "/perch/sane.conf");
    perch::test::ScopedEnvironment noConfig("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(perch::sane::configurationPath(),
              (perch::test::homeDir() + "/.config/perch/sane.conf").toStdString());
}

TEST_F(SaneDeviceChoiceTest, MissingFileMeansTheFirstDeviceWithButtons) {
    EXPECT_EQ(perch::sane::chooseDevice().kind, Kind::FirstWithButtons);
}

TEST_F(SaneDeviceChoiceTest, FileNamesTheDevice) {
    writeConfiguration("[Scanner]\nDevice=perchtest:b\n");
    const DeviceChoice choice = perch::sane::chooseDevice();
    EXPECT_EQ(choice.kind, Kind::Named);
    EXPECT_EQ(choice.device, "perchtest:b");
}

TEST_F(SaneDeviceChoiceTest, EnvironmentWinsOverTheFile) {
    writeConfiguration("[Scanner]\nDevice=perchtest:b\n");
    // Names another device than the file does, so the answer shows which source was used.
    perch::test::ScopedEnvironment device(perch::sane::kDeviceVariable, QStringLiteral("test:0"));
    const DeviceChoice choice = perch::sane::chooseDevice();
    EXPECT_EQ(choice.kind, Kind::Named);
    EXPECT_EQ(choice.device, "test:0");
}

TEST_F(SaneDeviceChoiceTest, HugeFileIsNotReadAndWatchesNothing) {
    // The two lines come to 29 bytes, which puts the file 29 bytes over the limit. They name a
    // device in proper form, so reading only the start of the file would give Named instead.
    writeConfiguration("[Scanner]\nDevice=perchtest:a\n" +
                       QByteArray(perch::sane::kMaxConfigurationSize, '#'));
    const DeviceChoice choice = perch::sane::chooseDevice();
    EXPECT_EQ(choice.kind, Kind::Unusable);
    EXPECT_NE(choice.reason.find("larger than 64 KiB"), std::string::npos) << choice.reason;
}

TEST_F(SaneDeviceChoiceTest, FolderInPlaceOfTheFileWatchesNothing) {
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_EQ(perch::sane::chooseDevice().kind, Kind::Unusable);
    // QFile::remove does not delete a folder, so TearDown would leave this one in the way of later
    // tests.
    QDir(path).removeRecursively();
}

} // namespace
