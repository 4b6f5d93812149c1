// `perchctl settings write`: the preferences file the agent reads, written from a JSON
// description without starting anything.
#include "VendorSupport.h"

#include "ChildProcess.h"
#include "JobRecord.h"
#include "SettingsRecord.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using perch::Dictionary;
using perch::Value;
using perch::test::homeDir;

constexpr char kIdentifier[] = "com.example.VendorApp";

void writeText(const QString& path, const QByteArray& text) {
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(text), text.size());
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

perch::test::ProcessRun settingsCommand(const QStringList& arguments) {
    return perch::test::runToEnd(perch::test::perchctlPath(),
                                 QStringList{QStringLiteral("settings")} + arguments);
}

class SettingsWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir(homeDir() + "/Library").removeRecursively();
        writeText(description, R"({
            "ZB_IsModal": true,
            "ZB_AppState": 306,
            "ZB_ShowIcnLogInPC": false,
            "ZB_JobMdlArray": [
                {"ZBMenu_Num": -1, "ZBMenu_FuncType": 0, "ZBMenu_BtnState": 1},
                {"ZBMenu_Num": 2, "ZBMenu_TitleStr": "Scan to Mail", "ZBMenu_FuncType": 1}
            ]
        })");
    }

    const QString description = homeDir() + "/vendor/settings.json";
    const QString target = perch::test::preferencesFileFor(kIdentifier);
};

TEST_F(SettingsWriteTest, TheAgentReadsWhatItWritesInEitherForm) {
    struct Case {
        QStringList options;
        QByteArray start;
    };
    for (const Case& c : {Case{{}, "<?xml"}, Case{{"--binary"}, "bplist00"}}) {
        SCOPED_TRACE(c.options.join(" ").toStdString());
        const auto run =
            settingsCommand(QStringList{"write", "--id", kIdentifier, description} + c.options);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, target + "\n");
        EXPECT_TRUE(fileBytes(target).startsWith(c.start));

        const auto record = perch::test::settingsRecordInFile(target);
        ASSERT_TRUE(record);
        const perch::menu::SettingsRecord settings = perch::menu::readSettingsRecord(*record);
        EXPECT_EQ(settings.isModal, true);
        EXPECT_EQ(settings.appState, 306u);
        EXPECT_EQ(settings.startAppPlugInScn, std::nullopt);
        EXPECT_EQ(settings.showIcnLogInPC, false);
        const auto jobs = perch::menu::readJobRecords(*perch::menu::jobList(*record));
        ASSERT_EQ(jobs.size(), 2u);
        EXPECT_TRUE(jobs[0].isFirstScan());
        EXPECT_EQ(jobs[1].number, 2);
        EXPECT_EQ(jobs[1].title, QString("Scan to Mail"));
        EXPECT_EQ(jobs[1].btnState, 1); // the running value of the entry before
    }
}

TEST_F(SettingsWriteTest, BadArgumentsPrintTheUsage) {
    const QStringList cases[] = {
        {},
        {"write"},
        {"read", "--id", kIdentifier, description},
        {"write", "--id", kIdentifier},
        {"write", description},
        {"write", "--id"},
        {"write", "--id", kIdentifier, description, "--xml"},
        {"write", "--id", kIdentifier, description, description},
        {"write", "--id", kIdentifier, "--id", kIdentifier, description},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(" ").toStdString());
        const auto run = settingsCommand(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.startsWith("usage: perchctl settings write"));
    }
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(SettingsWriteTest, WhatCannotBeWrittenSaysWhyAndLeavesTheFile) {
    ASSERT_EQ(settingsCommand({"write", "--id", kIdentifier, description}).exitCode, 0);
    const QByteArray before = fileBytes(target);
    writeText(homeDir() + "/vendor/broken.json", "{\"ZB_AppState\": ");
    writeText(homeDir() + "/vendor/array.json", "[1, 2]");
    QDir().mkpath(homeDir() + "/vendor/folder.json");
    struct Case {
        QStringList arguments;
        QString reason;
    };
    const Case cases[] = {
        {{"write", "--id", kIdentifier, homeDir() + "/vendor/broken.json"}, "not JSON"},
        {{"write", "--id", kIdentifier, homeDir() + "/vendor/array.json"}, "not a JSON object"},
        {{"write", "--id", kIdentifier, homeDir() + "/vendor/missing.json"}, "cannot read"},
        {{"write", "--id", kIdentifier, homeDir() + "/vendor/folder.json"}, "cannot read"},
        {{"write", "--id", "../elsewhere", description}, "names no file"},
        {{"write", "--id", "", description}, "names no file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(" ").toStdString());
        const auto run = settingsCommand(c.arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.startsWith("perchctl settings: ")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.reason)) << run.err.toStdString();
    }
    EXPECT_EQ(fileBytes(target), before);
    EXPECT_EQ(QDir(homeDir() + "/Library/Preferences").entryList(QDir::Files),
              QStringList{QString(kIdentifier) + ".plist"});
}

TEST_F(SettingsWriteTest, WritesTheBareNameWhenTheAgentReadsThat) {
    // With both files present the agent reads the bare one; the other stays as it was.
    const QString bare = homeDir() + "/Library/Preferences/" + kIdentifier;
    writeText(bare, "old");
    writeText(target, "old");
    const auto run = settingsCommand({"write", "--id", kIdentifier, description});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, bare + "\n");
    EXPECT_TRUE(perch::test::settingsRecordInFile(bare));
    EXPECT_EQ(fileBytes(target), "old");
}

} // namespace
