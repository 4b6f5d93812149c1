// PerchScan's jobs: the jobs file (JSON with a version; a damaged one kept aside) and the agent's
// preferences written from the jobs, read back as the agent reads them.
#include "PerchScan/jobs/JobsFile.h"
#include "PerchScan/jobs/AgentPreferences.h"
#include "PreferencesWriter.h"
#include "platform/core/PropertyList.h"
#include "settings/JobRecord.h"
#include "settings/SettingsRecord.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace perchscan {
namespace {

// The four default jobs and a fifth that differs from them in each scan setting and in its format.
// The damaged-file cases search the JSON for this job's number, mode, resolution and file name, so
// a change here needs the same change there.
JobSettings sample() {
    JobSettings settings =
        defaultJobSettings(QStringLiteral("/home/u/Documents"), QStringLiteral("/home/u/Pictures"));
    // Opposite values, so that the preferences test would notice if the two settings were swapped.
    settings.startWhenPluggedIn = true;
    settings.keepAgentAtLogin = false;
    Job open{7, QStringLiteral("Open in Viewer"), QStringLiteral("/usr/share/icons/x.png"), {}, {}};
    open.scan = {QStringLiteral("test:0"), Source::Feeder, ColourMode::BlackAndWhite, 600,
                 PageSize::WholeArea};
    open.destination = {DestinationKind::OpenWith, QStringLiteral("/tmp/s"),
                        QStringLiteral("Doc {n}"), Format::Tiff,
                        QStringLiteral("org.gnome.Evince.desktop")};
    settings.jobs.push_back(open);
    return settings;
}

// A failed ASSERT leaves only this helper, and the calling test runs on. The file is closed on
// return, so its text is complete before anything reads it.
void writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(text), text.size());
}

TEST(JobsFile, DefaultsMatchTheAgentsFourDefaultJobs) {
    const JobSettings defaults = defaultJobSettings(QStringLiteral("/d"), QStringLiteral("/p"));
    ASSERT_EQ(defaults.jobs.size(), 4u);
    EXPECT_EQ(defaults.jobs[0].number, Job::kFirstScan);
    EXPECT_EQ(defaults.jobs[1].destination.kind, DestinationKind::Folder);
    EXPECT_EQ(defaults.jobs[2].destination.kind, DestinationKind::Email);
    EXPECT_EQ(defaults.jobs[3].destination.folder, QStringLiteral("/p"));
    EXPECT_EQ(defaults.jobs[3].number, 3);
    // The numbers -1, 1, 2 and 3 are in use, which makes 4 the free one.
    EXPECT_EQ(defaults.freeNumber(), 4);
}

TEST(JobsFile, WrittenAndReadBackUnchanged) {
    QTemporaryDir folder;
    // The perch folder does not exist yet, so writing has to create it as well.
    const QString path = folder.filePath(QStringLiteral("perch/perchscan-jobs.json"));
    QString error;
    ASSERT_TRUE(writeJobsFile(path, sample(), &error)) << error.toStdString();
    // The fallback passed here is empty, so settings equal to sample() can only have come from the
    // file.
    const JobsFileRead read = readJobsFile(path, {});
    EXPECT_EQ(read.outcome, JobsFileRead::Outcome::Read) << read.problem.toStdString();
    EXPECT_EQ(read.settings, sample());
    // Exactly one file in the folder: writing leaves no temporary file beside it.
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("perch"))).entryList(QDir::Files),
              QStringList{QStringLiteral("perchscan-jobs.json")});
}

TEST(JobsFile, MissingFileGivesTheDefaultsAndChangesNothing) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("jobs.json"));
    // The second argument is what comes back when there is nothing to read.
    const JobsFileRead read = readJobsFile(path, sample());
    EXPECT_EQ(read.outcome, JobsFileRead::Outcome::Missing);
    EXPECT_EQ(read.settings, sample());
    EXPECT_FALSE(QFile::exists(path));
}

TEST(JobsFile, DamagedFileIsReportedKeptAsideAndNeverReplaced) {
    const QByteArray valid = jobSettingsToJson(sample());
    // Replaces each occurrence of from in a fresh copy of the valid text. The check that from
    // occurs at all keeps a case from silently testing an undamaged file after the JSON's wording
    // changes.
    auto edited = [&](const QByteArray& from, const QByteArray& to) {
        QByteArray text = valid;
        EXPECT_TRUE(text.contains(from)) << from.toStdString();
        return text.replace(from, to);
    };
    // Each row gives the file's text and a fragment that the reported problem must contain. The
    // edited rows are valid but for one thing: renumbering job 7 to 1, for example, makes it clash
    // with the default job 1 and must be reported as "two jobs".
    const struct {
        const char* what;
        QByteArray text;
        const char* problem;
    } cases[] = {
        {"not JSON", "{\"version\": 1,", "not JSON"},
        {"empty", "", "not JSON"},
        {"an array", "[]", "not an object"},
        {"a newer version", edited("\"version\": 1", "\"version\": 2"), "version 2"},
        {"no version", edited("\"version\": 1", "\"versio\": 1"), "version"},
        {"an unknown mode", edited("\"black-and-white\"", "\"sepia\""), "sepia"},
        {"a resolution of 0", edited("\"resolution\": 600", "\"resolution\": 0"), "range"},
        {"a number as text", edited("\"number\": 7", "\"number\": \"7\""), "number"},
        {"two jobs numbered 1", edited("\"number\": 7", "\"number\": 1"), "two jobs"},
        {"a file name with a slash", edited("\"Doc {n}\"", "\"a/b\""), "fileName"},
        {"no jobs", edited("\"jobs\"", "\"jobz\""), "jobs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("jobs.json"));
        writeText(path, c.text);
        const JobsFileRead read = readJobsFile(path, sample());
        EXPECT_EQ(read.outcome, JobsFileRead::Outcome::Damaged);
        EXPECT_TRUE(read.problem.contains(QLatin1String(c.problem))) << read.problem.toStdString();
        // A damaged file contributes nothing, not even the jobs in it that are still readable; the
        // fallback comes back whole.
        EXPECT_EQ(read.settings, sample());
        // Kept aside whole, under a name that says so; nothing at the old name.
        EXPECT_FALSE(QFile::exists(path));
        // The rest of this pass opens the kept file, so a wrong name ends the test here.
        ASSERT_TRUE(read.keptAs.startsWith(path + QStringLiteral(".damaged-")))
            << read.keptAs.toStdString();
        QFile kept(read.keptAs);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // Compared byte for byte, so that a user could still repair the file by hand.
        EXPECT_EQ(kept.readAll(), c.text);
    }
}

TEST(JobsFile, SecondDamagedFileDoesNotReplaceTheFirstKeptAside) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("jobs.json"));
    writeText(path, "first");
    const QString first = readJobsFile(path, {}).keptAs;
    writeText(path, "second");
    // The first file has already been moved away, so path was free to be written again. Both reads
    // can fall within the same second, so a kept name built from the time in seconds alone would
    // not be enough to tell them apart.
    const QString second = readJobsFile(path, {}).keptAs;
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    QFile a(first), b(second);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), "first");
    EXPECT_EQ(b.readAll(), "second");
}

TEST(JobsFile, FolderAtThePathIsReportedAndLeftAlone) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("jobs.json"));
    ASSERT_TRUE(QDir().mkpath(path));
    const JobsFileRead read = readJobsFile(path, sample());
    EXPECT_EQ(read.outcome, JobsFileRead::Outcome::Damaged);
    // Reported as damaged like an unreadable file, but an empty keptAs says that nothing was
    // moved.
    EXPECT_TRUE(read.keptAs.isEmpty());
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(JobsFile, UnwritableFolderLeavesTheFileAsItWas) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("plain/jobs.json"));
    // A plain file stands where the folder would have to be, so the folder cannot be created.
    // Unlike missing write permission, this stops root too.
    writeText(folder.filePath(QStringLiteral("plain")), "x");
    QString error;
    EXPECT_FALSE(writeJobsFile(path, sample(), &error));
    EXPECT_FALSE(error.isEmpty());
}

// The agent's preferences, written from the jobs and read as the agent reads them.
TEST(AgentPreferences, TheAgentReadsTheJobsAndItsTwoSettings) {
    QTemporaryDir home;
    const QString path = home.filePath(QStringLiteral("prefs.plist"));
    std::string error;
    ASSERT_TRUE(writePreferencesFile(path.toStdString(), agentSettingsRecord(sample(), true),
                                     PreferencesFormat::Binary, &error))
        << error;
    // The settings are nested: the property list holds an archive as bytes, the archive decodes to
    // a dictionary, and both the settings and the job list are read from that dictionary. Each
    // step is asserted, as the next one dereferences its result.
    const auto preferences = perch::plist::readFile(path.toStdString());
    ASSERT_TRUE(preferences);
    const perch::Bytes* archive = perch::menu::settingsArchive(*preferences);
    ASSERT_TRUE(archive);
    const auto record = perch::menu::decodeDataToDict(*archive);
    ASSERT_TRUE(record);
    const perch::menu::SettingsRecord settings = perch::menu::readSettingsRecord(*record);
    EXPECT_EQ(settings.isModal, false);
    EXPECT_EQ(settings.appState, 1u); // busy: the agent disables the job items
    // The two values from sample(), under the agent's own names: startWhenPluggedIn arrives here
    // and keepAgentAtLogin in the line below.
    EXPECT_EQ(settings.startAppPlugInScn, true);
    EXPECT_EQ(settings.showIcnLogInPC, false);

    const perch::Value* list = perch::menu::jobList(*record);
    ASSERT_TRUE(list);
    const auto jobs = perch::menu::readJobRecords(*list);
    using perch::menu::JobRecord;
    // Folder jobs show their folder with type 0 and the email job has type 1 and no path. Job 7
    // opens an application, but its own picture goes first, giving type 4 and the picture's path.
    // The last field is 1 for the first-scan job and -1 for the others.
    const std::vector<JobRecord> expected{
        {-1, QStringLiteral("Quick Scan"), 0, QStringLiteral("/home/u/Documents/Scans"), 1},
        {1, QStringLiteral("Scan to Folder"), 0, QStringLiteral("/home/u/Documents/Scans"), -1},
        {2, QStringLiteral("Scan to Email"), 1, std::nullopt, -1},
        {3, QStringLiteral("Scan to Pictures Folder"), 0, QStringLiteral("/home/u/Pictures"), -1},
        {7, QStringLiteral("Open in Viewer"), 4, QStringLiteral("/usr/share/icons/x.png"), -1},
    };
    EXPECT_EQ(jobs, expected);
}

TEST(AgentPreferences, PictureFollowsTheDestinationUnlessTheJobHasItsOwn) {
    // For open with, the form of the application decides: an absolute path gives type 3, a desktop
    // file name gives type 2 with that name as the path, and no application gives type 0 without a
    // path.
    const struct {
        DestinationKind kind;
        QString application;
        std::int64_t type;
        std::optional<std::string> path;
    } cases[] = {
        {DestinationKind::Email, {}, 1, std::nullopt},
        {DestinationKind::Print, {}, 2, "printer"},
        {DestinationKind::OpenWith, QStringLiteral("/usr/bin/gimp"), 3, "/usr/bin/gimp"},
        {DestinationKind::OpenWith, QStringLiteral("org.gnome.Evince.desktop"), 2,
         "org.gnome.Evince.desktop"},
        {DestinationKind::OpenWith, {}, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        JobSettings settings;
        // The picture is left empty, so the type and path can only follow from the destination.
        Job job{5, QStringLiteral("J"), {}, {}, {}};
        job.destination.kind = c.kind;
        job.destination.application = c.application;
        settings.jobs = {job};
        // Held in a variable because jobList returns a pointer, which is dereferenced in the next
        // statement. No file is involved here, unlike in the test above.
        const perch::Value record = agentSettingsRecord(settings, false);
        const auto jobs = perch::menu::readJobRecords(*perch::menu::jobList(record));
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].funcType, c.type) << c.application.toStdString();
        // Turned into a standard string to compare with the table, keeping a path that is absent
        // distinct from one that is empty.
        EXPECT_EQ(jobs[0].iconPath ? std::optional(jobs[0].iconPath->toStdString()) : std::nullopt,
                  c.path);
    }
}

} // namespace
} // namespace perchscan
