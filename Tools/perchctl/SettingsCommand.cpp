#include "SettingsCommand.h"

#include "PreferencesWriter.h"

#include <QTextStream>

#include <optional>

namespace {

constexpr char kUsage[] =
    "usage: perchctl settings write --id BUNDLE-ID FILE.json [--binary]\n"
    "  Writes the preferences file that the agent reads for the main application whose\n"
    "  CFBundleIdentifier is BUNDLE-ID (~/Library/Preferences/BUNDLE-ID.plist), its settings\n"
    "  record described by FILE.json (docs/settings-file.md), and prints its path.\n"
    "  --binary  a binary property list (default: XML)\n";

struct WriteRequest {
    QString identifier;
    QString description;
    PreferencesFormat format = PreferencesFormat::Xml;
};

std::optional<WriteRequest> parseWrite(QStringList arguments) {
    if (arguments.value(0) != u"write")
        return std::nullopt;
    arguments.removeFirst();
    WriteRequest request;
    bool haveIdentifier = false;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (argument == u"--binary") {
            request.format = PreferencesFormat::Binary;
        } else if (argument == u"--id" && !arguments.isEmpty() && !haveIdentifier) {
            request.identifier = arguments.takeFirst();
            haveIdentifier = true;
        } else if (!argument.startsWith(u"--") && request.description.isEmpty() &&
                   !argument.isEmpty()) {
            request.description = argument;
        } else {
            return std::nullopt;
        }
    }
    if (!haveIdentifier || request.description.isEmpty())
        return std::nullopt;
    return request;
}

} // namespace

int runSettingsCommand(const QStringList& arguments) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    const auto request = parseWrite(arguments);
    if (!request) {
        err << kUsage;
        return 2;
    }
    QString error;
    const QString path = preferencesFilePathFor(request->identifier, &error);
    const auto record =
        path.isEmpty() ? std::nullopt : settingsRecordFromJsonFile(request->description, &error);
    if (!record || !writePreferencesFile(path, *record, request->format, &error)) {
        err << "perchctl settings: " << error << "\n";
        return 1;
    }
    out << path << "\n";
    return 0;
}
