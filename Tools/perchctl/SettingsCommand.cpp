/*
 * Turns the arguments after "settings" into a request, carries it out and answers the exit status.
 * A parser yields either a complete request or nullopt, and nullopt falls through to the usage and
 * status 2 before any file is touched. Writing finds the path from the identifier, builds the
 * record from JSON and stores it there; reading goes from path through property list and archive
 * to a record, then to JSON. Results go to out, while failures go to err with status 1.
 */
#include "SettingsCommand.h"

#include "PreferencesWriter.h"
#include "SettingsJson.h"
#include "platform/core/OutsideFile.h"
#include "platform/core/PropertyList.h"
#include "settings/SettingsRecord.h"

#include <QFile>
#include <QTextStream>

#include <cerrno>
#include <cstring>
#include <optional>
#include <variant>

#include <sys/stat.h>

namespace {

struct WriteRequest {
    std::string identifier;
    std::string description;
    PreferencesFormat format = PreferencesFormat::Xml;
};

// The preferences file to read: by bundle identifier, or named.
struct ReadRequest {
    std::string identifier;
    // Empty when the request goes by identifier. parseRead never leaves both members empty, so
    // read() can choose by this one alone.
    std::string file;
};

// The paths go to C calls such as stat, so they take the local file name encoding; messages turn
// them back with decodeName.
std::string localPath(const QString& argument) { return QFile::encodeName(argument).toStdString(); }

// Options and file name may come in any order; the list is taken by value because parsing consumes
// it.
std::optional<WriteRequest> parseWrite(QStringList arguments) {
    WriteRequest request;
    bool haveIdentifier = false;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (argument == u"--binary") {
            request.format = PreferencesFormat::Binary;
        } else if (argument == u"--id" && !arguments.isEmpty() && !haveIdentifier) {
            // Whatever follows --id is its value, even when it begins with "--".
            request.identifier = arguments.takeFirst().toStdString();
            haveIdentifier = true;
        } else if (!argument.startsWith(u"--") && request.description.empty() &&
                   !argument.isEmpty()) {
            request.description = localPath(argument);
        } else {
            // Reached by an unknown option, an --id that is last or repeated, a second file name
            // and an empty argument.
            return std::nullopt;
        }
    }
    if (!haveIdentifier || request.description.empty())
        return std::nullopt;
    return request;
}

std::optional<ReadRequest> parseRead(const QStringList& arguments) {
    // Exactly two arguments, so --id and --file exclude each other.
    if (arguments.size() != 2 || arguments.at(1).isEmpty())
        return std::nullopt;
    if (arguments.at(0) == u"--id")
        return ReadRequest{arguments.at(1).toStdString(), {}};
    if (arguments.at(0) == u"--file")
        return ReadRequest{{}, localPath(arguments.at(1))};
    return std::nullopt;
}

// Why the file at path could not be read as the agent reads it.
std::string unreadableReason(const std::string& path) {
    // Runs only after the read has failed and looks at the path afresh, ruling out one cause after
    // another; the last answer is what remains.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::strerror(errno);
    if (!S_ISREG(status.st_mode))
        return "not a regular file";
    if (static_cast<std::size_t>(status.st_size) > perch::plist::kMaxFileSize)
        return "larger than 64 MiB";
    return "cannot be read (no permission)";
}

// The settings record in the preferences file at path as the agent reads it, or why there is
// none.
std::variant<perch::Value, std::string> readRecord(const std::string& path) {
    const auto content = perch::readOutsideFile(path, perch::plist::kMaxFileSize);
    if (!content)
        return unreadableReason(path);
    const auto preferences = perch::plist::parse(content->data(), content->size());
    if (!preferences)
        return std::string("not a property list (XML or binary), or a damaged one");
    if (!preferences->isDictionary())
        return std::string("the property list's top level is not a dictionary");
    const perch::Bytes* archive = perch::settings::settingsArchive(*preferences);
    // The lookup here only tells two failures apart: the key is there with another kind of value,
    // or it is absent.
    if (!archive)
        return std::string(preferences->find("ZB_AppSetting") ? "ZB_AppSetting is not data"
                                                              : "no ZB_AppSetting key");
    auto record = perch::settings::decodeDataToDict(*archive);
    if (!record)
        return std::string("ZB_AppSetting holds no settings record: the archive is malformed, "
                           "too large, holds other classes, or is not of a dictionary");
    return std::move(*record);
}

int write(const WriteRequest& request, QTextStream& out, QTextStream& err) {
    std::string error;
    const std::string path = preferencesFilePathFor(request.identifier, &error);
    const auto record =
        path.empty() ? std::nullopt : settingsRecordFromJsonFile(request.description, &error);
    // The steps share one error string and stop at the first failure: an empty path skips the
    // JSON, and a missing record skips the writing, so the message printed belongs to the step
    // that failed.
    if (!record || !writePreferencesFile(path, *record, request.format, &error)) {
        err << "perchctl settings: " << QString::fromStdString(error) << "\n";
        return 1;
    }
    out << QFile::decodeName(path.c_str()) << "\n";
    return 0;
}

int read(const ReadRequest& request, QTextStream& out, QTextStream& err) {
    std::string error;
    const std::string path =
        request.file.empty() ? preferencesFilePathFor(request.identifier, &error) : request.file;
    // Only a lookup by identifier can end up here, since a named file is never empty.
    if (path.empty()) {
        err << "perchctl settings: " << QString::fromStdString(error) << "\n";
        return 1;
    }
    const auto record = readRecord(path);
    if (const auto* reason = std::get_if<std::string>(&record)) {
        err << "perchctl settings: " << QFile::decodeName(path.c_str())
            << ": no settings record: " << QString::fromStdString(*reason) << "\n";
        return 1;
    }
    // The reason was ruled out above, so the variant holds a Value and get cannot throw.
    out << QString::fromStdString(settingsRecordToJson(std::get<perch::Value>(record)));
    return 0;
}

} // namespace

int runSettingsCommand(const QStringList& arguments) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    // value(0) answers an empty string for an empty list, which matches neither verb and so ends
    // at the usage.
    const QString verb = arguments.value(0);
    if (verb == u"write")
        if (const auto request = parseWrite(arguments.mid(1)))
            return write(*request, out, err);
    if (verb == u"read")
        if (const auto request = parseRead(arguments.mid(1)))
            return read(*request, out, err);
    err << kSettingsUsage;
    return 2;
}
