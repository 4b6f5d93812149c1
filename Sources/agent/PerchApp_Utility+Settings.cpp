// The settings file's location, the system version it depends on, and the record's decoding.
#include "agent/PerchApp_Utility.h"

#include "platform/system/SystemVersion.h"
#include "settings/SettingsRecord.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Systems above this version ('sysv' encoding: 10.8.0 and later) take the bare identifier as the
// file name when both files exist.
constexpr std::int32_t kLastVersionBefore10_8 = 0x107F;

QString preferencesFolder() { return QDir::homePath() + QStringLiteral("/Library/Preferences"); }

} // namespace

QString PerchApp_Utility::getPlistPath() {
    const auto bundle = mainAppBundle();
    if (!bundle)
        return {};
    const auto identifier = bundle->bundleIdentifier();
    // A plain name only: an empty identifier, or one whose "/" would reach out of the folder,
    // names no file.
    if (!identifier || identifier->empty() || identifier->find('/') != std::string::npos)
        return {};
    const QString folder = preferencesFolder() + QLatin1Char('/');
    const QString bare = QString::fromStdString(*identifier);
    const QString withExtension = bare + QStringLiteral(".plist");
    if (currentOSVersion() > kLastVersionBefore10_8 && QFileInfo::exists(folder + withExtension) &&
        QFileInfo::exists(folder + bare))
        return folder + bare;
    return folder + withExtension;
}

std::int32_t PerchApp_Utility::currentOSVersion() {
    if (sOSVersion != 0)
        return sOSVersion;
    if (perch::SystemVersion::gestalt(sOSVersion) != 0)
        sOSVersion = 0;
    return sOSVersion;
}

std::optional<perch::Value> PerchApp_Utility::decodeDataToDict(const perch::Bytes* data) {
    if (!data)
        return std::nullopt;
    return perch::menu::decodeSettingsArchive(*data);
}

void PerchApp_Utility::resetOSVersionForTesting() { sOSVersion = 0; }
