// `perchctl settings write` and `read`: the preferences file the agent reads, written from a JSON
// description without starting anything, and read back as that description.
#include "VendorSupport.h"

#include "ChildProcess.h"
#include "TestSupport.h"
#include "platform/core/PropertyList.h"
#include "settings/JobRecord.h"
#include "settings/SettingsRecord.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using perch::Dictionary;
using perch::Value;
using perch::test::homeDir;

constexpr char kIdentifier[] = "com.example.VendorApp";

// Returns void because ASSERT needs it. A failed ASSERT leaves only this helper: the test is
// marked as failed, but the caller goes on. The section call drops the last part of the path, so
// "/h/vendor/a.json" makes the folder "/h/vendor".
void writeText(const QString& path, const QByteArray& text) {
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(text), text.size());
}

// A file that cannot be opened gives the same empty result as an empty file, so compare it with
// content known not to be empty.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the perchctl program itself, so the tests see its exit code and both output streams as a
// caller in a shell would.
perch::test::ProcessRun settingsCommand(const QStringList& arguments) {
    return perch::test::runToEnd(perch::test::perchctlPath(),
                                 QStringList{QStringLiteral("settings")} + arguments);
}

class SettingsWriteTest : public ::testing::Test {
protected:
    // The description is written anew for each test because one of them replaces it. It leaves out
    // ZB_StartAppPlugInScn and the second job's ZBMenu_BtnState on purpose: the first test checks
    // what the reader makes of absent keys.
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
    // The two runs differ only in the option and in the first bytes expected of the file; the
    // record read back must be the same.
    for (const Case& c : {Case{{}, "<?xml"}, Case{{"--binary"}, "bplist00"}}) {
        SCOPED_TRACE(c.options.join(" ").toStdString());
        const auto run =
            settingsCommand(QStringList{"write", "--id", kIdentifier, description} + c.options);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, target + "\n");
        EXPECT_TRUE(fileBytes(target).startsWith(c.start));

        // From here the file goes through the agent's own reading functions, so the test covers
        // the meaning of the keys and not only their presence.
        const auto record = perch::test::settingsRecordInFile(target);
        ASSERT_TRUE(record);
        const perch::settings::SettingsRecord settings =
            perch::settings::readSettingsRecord(*record);
        EXPECT_EQ(settings.isModal, true);
        EXPECT_EQ(settings.appState, 306u);
        // A key that the description leaves out has to stay distinct from one set to false, such
        // as showIcnLogInPC below.
        EXPECT_EQ(settings.startAppPlugInScn, std::nullopt);
        EXPECT_EQ(settings.showIcnLogInPC, false);
        const auto jobs = perch::settings::readJobRecords(*perch::settings::jobList(*record));
        // The size is asserted because the lines below index both jobs.
        ASSERT_EQ(jobs.size(), 2u);
        EXPECT_TRUE(jobs[0].isFirstScan());
        EXPECT_EQ(jobs[1].number, 2);
        EXPECT_EQ(jobs[1].title, QString("Scan to Mail"));
        EXPECT_EQ(jobs[1].btnState, 1); // the running value of the entry before
    }
}

TEST_F(SettingsWriteTest, BadArgumentsPrintTheUsage) {
    // Each list breaks one rule of the command line: a part is missing, an option is unknown or
    // repeated, or there is an argument too many. read takes either --id or --file, not both, and
    // no description. An empty --file counts as bad usage, whereas write accepts an empty --id as
    // an argument and fails later, with exit code 1.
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
        {"read"},
        {"read", "--id"},
        {"read", "--file", ""},
        {"read", "--name", kIdentifier},
        {"read", "--id", kIdentifier, "--file", target},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(" ").toStdString());
        const auto run = settingsCommand(arguments);
        // 2 stands for a wrong command line; a well-formed command that fails gives 1, as the
        // tests below expect.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.startsWith("usage: perchctl settings write"));
    }
    // The lists that name a valid identifier and description must be turned down before anything
    // is written; SetUp removed the file, so its absence proves it.
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(SettingsWriteTest, WhatCannotBeWrittenSaysWhyAndLeavesTheFile) {
    // A good write comes first so that there is a file which the failing commands could damage.
    ASSERT_EQ(settingsCommand({"write", "--id", kIdentifier, description}).exitCode, 0);
    const QByteArray before = fileBytes(target);
    writeText(homeDir() + "/vendor/broken.json", "{\"ZB_AppState\": ");
    writeText(homeDir() + "/vendor/array.json", "[1, 2]");
    // The folder exists under a name that looks like a description, so "cannot read" has to cover
    // more than a missing file.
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
    // The content must be untouched, and the folder listing that follows also finds a file left
    // under another name, such as one for the rejected identifiers.
    EXPECT_EQ(fileBytes(target), before);
    EXPECT_EQ(QDir(homeDir() + "/Library/Preferences").entryList(QDir::Files),
              QStringList{QString(kIdentifier) + ".plist"});
}

TEST_F(SettingsWriteTest, WritesTheBareNameWhenTheAgentReadsThat) {
    // With both files present the agent reads the bare one; the other stays as it was.
    const QString bare = homeDir() + "/Library/Preferences/" + kIdentifier;
    // Neither file holds a property list, so the choice between them has to rest on which files
    // exist and not on what they contain.
    writeText(bare, "old");
    writeText(target, "old");
    const auto run = settingsCommand({"write", "--id", kIdentifier, description});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, bare + "\n");
    EXPECT_TRUE(perch::test::settingsRecordInFile(bare));
    EXPECT_EQ(fileBytes(target), "old");
}

TEST_F(SettingsWriteTest, ReadPrintsTheRecordAsTheDescriptionWriteTakes) {
    // The values are ones that a careless round trip would change: 4294967296 is 2 to the 32nd and
    // does not fit in 32 bits, 2.0 must not come back as 2, the escaped letter has to come back as
    // the letter itself, and null must keep its key.
    writeText(description, R"({"ZB_IsModal": true, "ZB_AppState": 306, "Big": 4294967296,
                               "Ratio": 2.0, "Name": "Scan to \u00c4", "Nothing": null,
                               "ZB_JobMdlArray": [{"ZBMenu_Num": -1}]})");
    ASSERT_EQ(settingsCommand({"write", "--id", kIdentifier, description, "--binary"}).exitCode, 0);
    const auto byId = settingsCommand({"read", "--id", kIdentifier});
    ASSERT_EQ(byId.exitCode, 0) << byId.err.toStdString();
    // The keys come out sorted by name and not in the order of the description, where ZB_IsModal
    // stood first. The text is compared exactly, including the indentation and the final line
    // break.
    EXPECT_EQ(byId.out, QString::fromUtf8(R"({
    "Big": 4294967296,
    "Name": "Scan to Ä",
    "Nothing": null,
    "Ratio": 2.0,
    "ZB_AppState": 306,
    "ZB_IsModal": true,
    "ZB_JobMdlArray": [
        {
            "ZBMenu_Num": -1
        }
    ]
}
)"));
    // Naming the file directly must give the same text as finding it by identifier.
    const auto byFile = settingsCommand({"read", "--file", target});
    ASSERT_EQ(byFile.exitCode, 0) << byFile.err.toStdString();
    EXPECT_EQ(byFile.out, byId.out);

    // What it prints, written again, is read by the agent as the same record.
    const QString printed = homeDir() + "/vendor/printed.json";
    writeText(printed, byId.out.toUtf8());
    const QString again = "com.example.Again";
    // Without --binary this second file is XML while the first is binary, so the records are
    // compared after decoding and not byte by byte.
    ASSERT_EQ(settingsCommand({"write", "--id", again, printed}).exitCode, 0);
    const auto first = perch::test::settingsRecordInFile(target);
    // Two unreadable files would both give nullopt and compare as equal, so the first record has
    // to exist before the comparison means anything.
    ASSERT_TRUE(first);
    EXPECT_EQ(perch::test::settingsRecordInFile(perch::test::preferencesFileFor(again)), first);
}

TEST_F(SettingsWriteTest, ReadSaysWhyAFileHoldsNoRecord) {
    const QString folder = homeDir() + "/vendor/";
    QDir().mkpath(folder + "folder.plist");
    // Opening a FIFO to read normally blocks until a writer comes, and there is none here, so the
    // command has to recognise the file's type instead of waiting.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "fifo.plist").constData(), 0600), 0);
    writeText(folder + "text.plist", "not a property list");
    // Writes the file and returns its path, so that the table below creates its own files while it
    // is being initialised.
    const auto plistFile = [&](const QString& name, const Value& content) {
        writeText(folder + name, QByteArray::fromStdString(perch::plist::toXml(content)));
        return folder + name;
    };
    struct Case {
        QString path;
        QString reason;
    };
    // The cases go one step further each time: finding the file, its type, parsing it, the top
    // level, the key, the key's type and at last the data's content. Each step has its own reason,
    // which shows how far the reading came.
    const Case cases[] = {
        {folder + "missing.plist", "No such file or directory"},
        {folder + "folder.plist", "not a regular file"},
        {folder + "fifo.plist", "not a regular file"},
        {folder + "text.plist", "not a property list"},
        {plistFile("array.plist", Value(perch::Array{})),
         "the property list's top level is not a dictionary"},
        {plistFile("other.plist", Value(Dictionary{{"Other", Value("x")}})),
         "no ZB_AppSetting key"},
        {plistFile("string.plist", Value(Dictionary{{"ZB_AppSetting", Value("x")}})),
         "ZB_AppSetting is not data"},
        {plistFile("garbage.plist",
                   Value(Dictionary{{"ZB_AppSetting", Value(perch::Bytes{4, 11, 1, 2})}})),
         "ZB_AppSetting holds no settings record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto run = settingsCommand({"read", "--file", c.path});
        EXPECT_EQ(run.exitCode, 1);
        // Nothing may reach standard output on failure, so a caller that saves it as a description
        // gets no partial one.
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_TRUE(run.err.startsWith("perchctl settings: " + c.path +
                                       ": no settings record: " + c.reason))
            << run.err.toStdString();
    }
    // By identifier: the file the agent would read is missing.
    const auto none = settingsCommand({"read", "--id", kIdentifier});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains(target + ": no settings record")) << none.err.toStdString();
}

} // namespace
