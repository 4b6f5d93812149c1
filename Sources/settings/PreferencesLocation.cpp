/*
 * Picks the preferences file's path by system version and by which files exist, and keeps that
 * version once the system has given it.
 */
#include "settings/PreferencesLocation.h"

#include <QFileInfo>

namespace perch::settings {

QString preferencesFilePath(const QString& folder, const std::string& identifier,
                            std::int32_t version) {
    if (identifier.empty() || identifier.find('/') != std::string::npos)
        return {};
    const QString bare = folder + QLatin1Char('/') + QString::fromStdString(identifier);
    const QString withExtension = bare + QStringLiteral(".plist");
    if (version > kLastVersionBefore10_8 && QFileInfo::exists(withExtension) &&
        QFileInfo::exists(bare))
        return bare;
    return withExtension;
}

std::int32_t SystemVersionCache::current() {
    // The callback writes straight into the cached field; resetting it on an error keeps 0 meaning
    // "not known yet", so the next call asks again.
    if (mVersion == 0 && mGestalt(mVersion) != 0)
        mVersion = 0;
    return mVersion;
}

} // namespace perch::settings
