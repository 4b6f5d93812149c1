// The settings file's location and the system version it depends on.
#include "agent/PerchApp_Utility.h"

#include "platform/system/SystemVersion.h"
#include "settings/PreferencesLocation.h"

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
