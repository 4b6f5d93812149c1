/*
 * Answers small questions about paths, bundle entries and the system version without needing an
 * object; the cached version is the only state kept between calls.
 */
#include "agent/PerchApp_Utility.h"

#include "platform/system/SystemVersion.h"
#include "settings/PreferencesLocation.h"

QString stringByDeletingPathExtension(const QString& path) {
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // The folders stay in the result: "/A/X.app" gives "/A/X". A dot that opens the last component
    // is no extension, so "/A/.x" (slash 2, dot 3) stays whole.
    return dot > slash + 1 ? path.left(dot) : path;
}

const perch::Value* PerchApp_Utility::objectFromInfoDict(const QString& key,
                                                         const perch::Bundle* bundle) {
    if (key.isEmpty() || !bundle)
        return nullptr;
    return bundle->objectForInfoDictionaryKey(key.toStdString());
}

std::int32_t PerchApp_Utility::currentOSVersion() {
    static perch::settings::SystemVersionCache version(&perch::SystemVersion::gestalt);
    return version.current();
}
