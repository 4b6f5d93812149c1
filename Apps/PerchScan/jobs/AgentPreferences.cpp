/*
 * Turns PerchScan's jobs into the settings record the agent reads and writes it out as a binary
 * preferences file. Each job becomes one dictionary: picture() picks its picture type and path,
 * jobEntry() joins them to the number and title, and agentSettingsRecord() gathers the entries in
 * job order. writeAgentPreferences() first derives the path from the bundle identifier and builds
 * the record only when there is one.
 */
#include "PerchScan/jobs/AgentPreferences.h"

#include "PreferencesWriter.h"
#include "platform/core/Bundle.h"

#include <QFile>

namespace perchscan {
namespace {

using perch::Array;
using perch::Dictionary;
using perch::Value;

// The agent's picture types (docs/settings-file.md, ZBMenu_FuncType).
enum PictureType : std::int64_t {
    kFolder = 0,
    kMail = 1,
    kNamedApplication = 2,
    kAtPath = 3,
    kImage = 4
};

// The job's own picture wins over that of its destination. The path half may be empty, which
// jobEntry() takes to mean that no path is written.
std::pair<std::int64_t, QString> picture(const Job& job) {
    if (!job.picture.isEmpty())
        return {kImage, job.picture};
    switch (job.destination.kind) {
    case DestinationKind::Email:
        return {kMail, {}};
    case DestinationKind::Print:
        return {kNamedApplication, QStringLiteral("printer")};
    case DestinationKind::OpenWith:
        // With no program named there is nothing to take a picture from, so the folder type stands
        // in, without a path.
        if (job.destination.application.isEmpty())
            return {kFolder, {}};
        // A leading slash marks a program file: "/usr/bin/evince" gives kAtPath,
        // "org.gnome.Evince.desktop" gives kNamedApplication.
        return {job.destination.application.startsWith(u'/') ? kAtPath : kNamedApplication,
                job.destination.application};
    case DestinationKind::Folder:
        break;
    }
    return {kFolder, job.destination.folder};
}

Value jobEntry(const Job& job) {
    const auto [type, path] = picture(job);
    Dictionary entry{
        {"ZBMenu_Num", Value::integer(job.number, 'i')},
        {"ZBMenu_TitleStr", Value(job.title.toStdString())},
        {"ZBMenu_FuncType", Value::integer(type, 'i')},
        {"ZBMenu_BtnState", Value::integer(job.number == Job::kFirstScan ? 1 : -1, 'i')}};
    if (!path.isEmpty())
        entry.emplace_back("ZBMenu_FuncIcnsPath", Value(path.toStdString()));
    return Value(std::move(entry));
}

} // namespace

Value agentSettingsRecord(const JobSettings& settings, bool busy) {
    Array jobs;
    for (const Job& job : settings.jobs)
        jobs.push_back(jobEntry(job));
    return Value(Dictionary{{"ZB_IsModal", Value(false)},
                            {"ZB_AppState", Value::integer(busy ? 1 : 0, 'i')},
                            {"ZB_StartAppPlugInScn", Value(settings.startWhenPluggedIn)},
                            {"ZB_ShowIcnLogInPC", Value(settings.keepAgentAtLogin)},
                            {"ZB_JobMdlArray", Value(std::move(jobs))}});
}

QString agentPreferencesPath(const perch::Bundle* own) {
    const auto identifier = own ? own->bundleIdentifier() : std::nullopt;
    return identifier ? QFile::decodeName(preferencesFilePathFor(*identifier).c_str()) : QString();
}

bool writeAgentPreferences(const perch::Bundle* own, const JobSettings& settings, bool busy,
                           QString* error) {
    const QString path = agentPreferencesPath(own);
    std::string message = "no bundle identifier to name the preferences file";
    // An empty path ends the test before the write is tried, so message keeps its initial text.
    if (!path.isEmpty() && writePreferencesFile(QFile::encodeName(path).toStdString(),
                                                agentSettingsRecord(settings, busy),
                                                PreferencesFormat::Binary, &message))
        return true;
    if (error)
        *error = QString::fromStdString(message);
    return false;
}

} // namespace perchscan
