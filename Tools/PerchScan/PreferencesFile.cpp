/*
 * Turns a JSON description of settings into a preferences file. The description's path comes from
 * the arguments or the environment, the target's path from the bundle identifier.
 * writeDescribedPreferences runs the whole chain and is where a failure gets printed.
 */
#include "PreferencesFile.h"

#include "SettingsJson.h"
#include "platform/core/Bundle.h"

#include <QFile>

#include <cstdio>

namespace {

constexpr auto kSettingsOption = "--settings";
constexpr auto kSettingsEnvironment = "PERCH_SCAN_SETTINGS";

} // namespace

QString settingsDescriptionPath(const QStringList& arguments) {
    const qsizetype option = arguments.indexOf(QLatin1String(kSettingsOption));
    // A --settings that comes last, with no file after it, falls through to the environment
    // variable.
    if (option >= 0 && option + 1 < arguments.size())
        return arguments.at(option + 1);
    return qEnvironmentVariable(kSettingsEnvironment);
}

QString preferencesFilePath(const perch::Bundle* own) {
    const auto identifier = own ? own->bundleIdentifier() : std::nullopt;
    return identifier ? QFile::decodeName(preferencesFilePathFor(*identifier).c_str()) : QString();
}

bool writePreferencesFromDescription(const QString& jsonPath, const perch::Bundle* own,
                                     QString* error) {
    std::string message;
    // The lambda lets each failing step return early while message is still copied to error in one
    // place. The description is read first, so nothing is written unless it parsed.
    const bool written = [&] {
        const auto record =
            settingsRecordFromJsonFile(QFile::encodeName(jsonPath).toStdString(), &message);
        if (!record)
            return false;
        const QString path = preferencesFilePath(own);
        if (path.isEmpty()) {
            message = "no bundle identifier to name the preferences file";
            return false;
        }
        return writePreferencesFile(QFile::encodeName(path).toStdString(), *record,
                                    PreferencesFormat::Binary, &message);
    }();
    // error may be null when the caller wants only the result.
    if (!written && error)
        *error = QString::fromStdString(message);
    return written;
}

void writeDescribedPreferences(const QStringList& arguments, const perch::Bundle* own) {
    const QString description = settingsDescriptionPath(arguments);
    QString error;
    // Naming no description is not a failure: nothing is written or printed.
    if (!description.isEmpty() && !writePreferencesFromDescription(description, own, &error))
        std::fprintf(stderr, "PerchScan: %s\n", qPrintable(error));
}
