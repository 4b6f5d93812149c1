#pragma once

#include "PerchScan/jobs/Job.h"

#include <QByteArray>
#include <QString>

#include <optional>

// PerchScan's jobs file: the jobs with their scan settings, as JSON with a version
// (docs/perchscan-jobs.md).
namespace perchscan {

inline constexpr int kJobsFileVersion = 1;

// $XDG_CONFIG_HOME/perch/perchscan-jobs.json (~/.config when XDG_CONFIG_HOME is not set).
QString jobsFilePath();

// The settings a JSON document describes; nullopt, with the reason in *problem, when it is not
// one: not JSON, another version, a value of the wrong type or out of range, two jobs with one
// number.
std::optional<JobSettings> jobSettingsFromJson(const QByteArray& json, QString* problem);
QByteArray jobSettingsToJson(const JobSettings& settings);

struct JobsFileRead {
    enum class Outcome { Read, Missing, Damaged };
    Outcome outcome = Outcome::Missing;
    // Read: what the file holds; otherwise the defaults given.
    JobSettings settings;
    // Damaged: why, and where the file now lies (empty when it could not be moved or is no
    // regular file, and was left where it was).
    QString problem;
    QString keptAs;
};

// Reads the file at path. A damaged one is never replaced: it is renamed aside, to
// "<path>.damaged-<date>-<time>" (with a counter when that is taken), and the defaults stand in.
JobsFileRead readJobsFile(const QString& path, const JobSettings& defaults);

// Replaces the file at path with settings, atomically, making its folder; false, with the
// reason in *error, when it cannot (the file is then as it was).
bool writeJobsFile(const QString& path, const JobSettings& settings, QString* error);

} // namespace perchscan
