/*
 * Converts the job settings to and from versioned JSON and keeps them in a file. Reading is
 * strict: small helpers fetch one typed value each and throw Damaged at the first fault, and
 * jobSettingsFromJson() turns that into a reason and no settings, so a half-read set never gets
 * out. readJobsFile() puts the file checks around it, moves a file it cannot make sense of aside
 * and falls back to the defaults. Writing goes through jobToJson(), which must use the same keys
 * and name tables as jobFrom().
 */
#include "PerchScan/jobs/JobsFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <array>
#include <set>
#include <stdexcept>
#include <utility>

namespace perchscan {
namespace {

using nlohmann::json;

// Checked against the file's size before it is read, so an oversized file is never loaded; exactly
// 1 MiB still passes.
constexpr qint64 kLargestFile = 1024 * 1024;

// The names a setting is written with, in the order of its enumeration.
constexpr std::array kSources{"flatbed", "feeder", "duplex"};
constexpr std::array kModes{"colour", "grey", "black-and-white"};
constexpr std::array kPageSizes{"a4", "letter", "whole-area"};
constexpr std::array kKinds{"folder", "email", "print", "open-with"};
constexpr std::array kFormats{"pdf", "png", "jpeg", "tiff"};

// Carries the reason a document is refused from the helpers up to jobSettingsFromJson(), which
// catches it.
struct Damaged : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The reference points into the parsed document and is valid only as long as that is. where names
// the place for the message, as in: job 2 scan has no "mode".
const json& member(const json& object, const char* key, const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end())
        throw Damaged(where + " has no \"" + key + "\"");
    return *found;
}

QString text(const json& object, const char* key, const std::string& where) {
    const json& value = member(object, key, where);
    if (!value.is_string())
        throw Damaged(where + ": \"" + key + "\" is not a string");
    return QString::fromStdString(value.get<std::string>());
}

bool truth(const json& object, const char* key, const std::string& where) {
    const json& value = member(object, key, where);
    if (!value.is_boolean())
        throw Damaged(where + ": \"" + key + "\" is not true or false");
    return value.get<bool>();
}

// Both bounds are allowed values. A number written with a fraction, even 300.0, is refused,
// because the parser holds it as floating point.
std::int64_t integer(const json& object, const char* key, const std::string& where,
                     std::int64_t lowest, std::int64_t highest) {
    const json& value = member(object, key, where);
    if (!value.is_number_integer())
        throw Damaged(where + ": \"" + key + "\" is not a whole number");
    const auto number = value.get<std::int64_t>();
    if (number < lowest || number > highest)
        throw Damaged(where + ": \"" + key + "\" is out of range");
    return number;
}

// The position of the name found becomes the enumerator: "grey" is at 1 in kModes, so it gives
// ColourMode::Grey. The match is exact, so "Grey" is refused. A table in another order than its
// enumeration would silently give wrong settings.
template <typename Enum, std::size_t N>
Enum choice(const json& object, const char* key, const std::string& where,
            const std::array<const char*, N>& names) {
    const QString name = text(object, key, where);
    for (std::size_t i = 0; i < N; ++i)
        if (name == QLatin1String(names[i]))
            return static_cast<Enum>(i);
    throw Damaged(where + ": \"" + key + "\" has an unknown value \"" + name.toStdString() + "\"");
}

// The reverse of choice(). The index is not checked, so a new enumerator needs its name in the
// table before it can be written.
template <typename Enum, std::size_t N>
const char* nameOf(Enum value, const std::array<const char*, N>& names) {
    return names[static_cast<std::size_t>(value)];
}

// Hands back the value it was given, so the check can wrap a member() call.
const json& object(const json& value, const std::string& where) {
    if (!value.is_object())
        throw Damaged(where + " is not an object");
    return value;
}

// Every key is required, even where Job has a default, while keys not asked for are ignored. A new
// key made required here would turn existing files of the same version into damaged ones.
Job jobFrom(const json& value, const std::string& where) {
    object(value, where);
    Job job;
    // The bounds are those of the 32-bit type, so the cast cannot cut the number short.
    job.number = static_cast<std::int32_t>(integer(value, "number", where, INT32_MIN, INT32_MAX));
    job.title = text(value, "title", where);
    job.picture = text(value, "picture", where);
    const std::string scanWhere = where + " scan";
    const json& scan = object(member(value, "scan", where), scanWhere);
    job.scan.device = text(scan, "device", scanWhere);
    job.scan.source = choice<Source>(scan, "source", scanWhere, kSources);
    job.scan.mode = choice<ColourMode>(scan, "mode", scanWhere, kModes);
    job.scan.resolution = static_cast<int>(integer(scan, "resolution", scanWhere, 1, 19200));
    job.scan.pageSize = choice<PageSize>(scan, "pageSize", scanWhere, kPageSizes);
    const std::string destinationWhere = where + " destination";
    const json& destination = object(member(value, "destination", where), destinationWhere);
    job.destination.kind = choice<DestinationKind>(destination, "kind", destinationWhere, kKinds);
    job.destination.folder = text(destination, "folder", destinationWhere);
    job.destination.fileName = text(destination, "fileName", destinationWhere);
    job.destination.format = choice<Format>(destination, "format", destinationWhere, kFormats);
    job.destination.application = text(destination, "application", destinationWhere);
    // The name must stay a single file name within the job's folder. Trimming serves only the test
    // for blanks; the name is kept as it was written.
    if (job.destination.fileName.trimmed().isEmpty() || job.destination.fileName.contains(u'/'))
        throw Damaged(destinationWhere + ": \"fileName\" is empty or holds a \"/\"");
    return job;
}

// Writes every key jobFrom() requires, empty strings included, so that what is written can be read
// back.
json jobToJson(const Job& job) {
    return json{{"number", job.number},
                {"title", job.title.toStdString()},
                {"picture", job.picture.toStdString()},
                {"scan",
                 {{"device", job.scan.device.toStdString()},
                  {"source", nameOf(job.scan.source, kSources)},
                  {"mode", nameOf(job.scan.mode, kModes)},
                  {"resolution", job.scan.resolution},
                  {"pageSize", nameOf(job.scan.pageSize, kPageSizes)}}},
                {"destination",
                 {{"kind", nameOf(job.destination.kind, kKinds)},
                  {"folder", job.destination.folder.toStdString()},
                  {"fileName", job.destination.fileName.toStdString()},
                  {"format", nameOf(job.destination.format, kFormats)},
                  {"application", job.destination.application.toStdString()}}}};
}

// The first name tried ends in, say, ".damaged-20260501-140322"; if that is taken, "-2" is added,
// then "-3", up to "-999". Empty when no rename succeeds, and the file then stays where it was.
QString keepAside(const QString& path) {
    const QString base = path + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n < 1000; ++n) {
        const QString target = n == 1 ? base : base + u'-' + QString::number(n);
        // QFile::rename never replaces an existing file.
        if (!QFileInfo::exists(target) && QFile::rename(path, target))
            return target;
    }
    return {};
}

} // namespace

QString jobsFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/perch/perchscan-jobs.json");
}

std::optional<JobSettings> jobSettingsFromJson(const QByteArray& text, QString* problem) {
    // The last argument turns parse exceptions off: bad JSON comes back as a discarded value,
    // which is tested below.
    const json document = json::parse(text.begin(), text.end(), nullptr, false);
    try {
        if (document.is_discarded())
            throw Damaged("not JSON");
        object(document, "the file");
        // The version is checked before the other keys, so a file of another version is reported
        // as such and not as lacking some key. Version 0 passes the range and is then refused by
        // the comparison.
        const auto version = integer(document, "version", "the file", 0, INT32_MAX);
        if (version != kJobsFileVersion)
            throw Damaged("version " + std::to_string(version) + ", not " +
                          std::to_string(kJobsFileVersion));
        JobSettings settings;
        settings.startWhenPluggedIn = truth(document, "startWhenPluggedIn", "the file");
        settings.keepAgentAtLogin = truth(document, "keepAgentAtLogin", "the file");
        const json& jobs = member(document, "jobs", "the file");
        if (!jobs.is_array())
            throw Damaged("\"jobs\" is not an array");
        // Jobs are looked up by number, so a second job with the same one could not be reached
        // through JobSettings::job().
        std::set<std::int32_t> numbers;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            // Messages count jobs from 1 by their place in the array, which is not the job's own
            // number.
            settings.jobs.push_back(jobFrom(jobs[i], "job " + std::to_string(i + 1)));
            if (!numbers.insert(settings.jobs.back().number).second)
                throw Damaged("two jobs have the number " +
                              std::to_string(settings.jobs.back().number));
        }
        return settings;
    } catch (const Damaged& damaged) {
        if (problem)
            *problem = QString::fromStdString(damaged.what());
        return std::nullopt;
    }
}

QByteArray jobSettingsToJson(const JobSettings& settings) {
    json jobs = json::array();
    for (const Job& job : settings.jobs)
        jobs.push_back(jobToJson(job));
    const json document{{"version", kJobsFileVersion},
                        {"startWhenPluggedIn", settings.startWhenPluggedIn},
                        {"keepAgentAtLogin", settings.keepAgentAtLogin},
                        {"jobs", std::move(jobs)}};
    return QByteArray::fromStdString(document.dump(4) + "\n");
}

JobsFileRead readJobsFile(const QString& path, const JobSettings& defaults) {
    JobsFileRead read;
    // Set first, so that every return without a successful read carries the defaults.
    read.settings = defaults;
    const QFileInfo info(path);
    // exists() follows links, so a link to nothing would look like a missing file; isSymLink()
    // catches it, and it is then reported as not a regular file.
    if (!info.exists() && !info.isSymLink())
        return read;
    // Assumed from here on; only a document that parses completely changes it to Read.
    read.outcome = JobsFileRead::Outcome::Damaged;
    if (!info.isFile()) {
        read.problem = QStringLiteral("it is not a regular file");
        return read;
    }
    QFile file(path);
    if (info.size() > kLargestFile) {
        read.problem = QStringLiteral("it is larger than 1 MiB");
    } else if (!file.open(QIODevice::ReadOnly)) {
        read.problem = file.errorString();
        return read; // not readable: not ours to move either
    } else if (auto settings = jobSettingsFromJson(file.readAll(), &read.problem)) {
        read.outcome = JobsFileRead::Outcome::Read;
        read.settings = std::move(*settings);
        return read;
    }
    // Reached by a file that is too large or whose content was refused. It is closed before it is
    // renamed.
    file.close();
    read.keptAs = keepAside(path);
    return read;
}

// QSaveFile collects the bytes in a temporary file and puts it in place of path only on commit().
bool writeJobsFile(const QString& path, const JobSettings& settings, QString* error) {
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    const QByteArray bytes = jobSettingsToJson(settings);
    // The order matters: a failed open or a short write stops before commit(), so the old file
    // stays.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace perchscan
