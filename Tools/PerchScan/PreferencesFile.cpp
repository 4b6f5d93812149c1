#include "PreferencesFile.h"

#include "Bundle.h"

#include <cstdio>

namespace {

constexpr auto kSettingsOption = "--settings";
constexpr auto kSettingsEnvironment = "PERCH_SCAN_SETTINGS";

} // namespace

QString settingsDescriptionPath(const QStringList& arguments) {
    const qsizetype option = arguments.indexOf(QLatin1String(kSettingsOption));
    if (option >= 0 && option + 1 < arguments.size())
        return arguments.at(option + 1);
    return qEnvironmentVariable(kSettingsEnvironment);
}

QString preferencesFilePath() {
    const perch::Bundle* own = perch::Bundle::main();
    const auto identifier = own ? own->bundleIdentifier() : std::nullopt;
    return identifier ? preferencesFilePathFor(QString::fromStdString(*identifier)) : QString();
}

bool writePreferencesFromDescription(const QString& jsonPath, QString* error) {
    const auto record = settingsRecordFromJsonFile(jsonPath, error);
    if (!record)
        return false;
    const QString path = preferencesFilePath();
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("no bundle identifier to name the preferences file");
        return false;
    }
    return writePreferencesFile(path, *record, PreferencesFormat::Binary, error);
}

void writeDescribedPreferences(const QStringList& arguments) {
    const QString description = settingsDescriptionPath(arguments);
    QString error;
    if (!description.isEmpty() && !writePreferencesFromDescription(description, &error))
        std::fprintf(stderr, "PerchScan: %s\n", qPrintable(error));
}
