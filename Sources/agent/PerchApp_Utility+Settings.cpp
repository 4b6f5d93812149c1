// The settings file's location, the system version it depends on, and the record's decoding.
#include "agent/PerchApp_Utility.h"

#include "platform/system/SystemVersion.h"
#include "settings/PreferencesLocation.h"
#include "settings/SettingsRecord.h"

#include <QDir>

QString PerchApp_Utility::getPlistPath() const {
    const auto bundle = mainAppBundle();
    const auto identifier = bundle ? bundle->bundleIdentifier() : std::nullopt;
    if (!identifier)
        return {};
    return perch::settings::preferencesFilePath(
        QDir::homePath() + QStringLiteral("/Library/Preferences"), *identifier, currentOSVersion());
}

std::int32_t PerchApp_Utility::currentOSVersion() {
    static perch::settings::SystemVersionCache version(&perch::SystemVersion::gestalt);
    return version.current();
}

std::optional<perch::Value> PerchApp_Utility::decodeDataToDict(const perch::Bytes* data) {
    if (!data)
        return std::nullopt;
    return perch::menu::decodeSettingsArchive(*data);
}
