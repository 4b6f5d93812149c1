/*
 * Takes a preferences file through its steps from path to decoded settings record, and stops at
 * the first that fails with a one-line reason and whether the file itself is at fault.
 */
#include "settings/SettingsFile.h"

#include "platform/core/PropertyList.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsRecord.h"

#include <sys/stat.h>

namespace perch::menu {

SettingsFileRead readSettingsFile(const std::string& path) {
    if (path.empty())
        return {std::nullopt, "no preferences file: no main application is found", false};
    struct stat status {};
    // lstat looks at a symbolic link itself, so a link whose target is gone passes this check and
    // does not count as a missing file.
    if (lstat(path.c_str(), &status) != 0)
        return {std::nullopt, "no preferences file at " + path, false};
    // Read as an outside file: a fifo or a device at the path cannot hold the agent up.
    const std::optional<Value> preferences = plist::readFile(path);
    if (!preferences)
        return {std::nullopt, path + " is no property list the agent can read", true};
    // The archive is a pointer obtained from preferences, which therefore has to stay alive until
    // the decode is done.
    const Bytes* archive = settingsArchive(*preferences);
    if (!archive)
        return {std::nullopt,
                path + " holds no settings record (no data under " + std::string(kAppSettingKey) +
                    ")",
                true};
    std::string why;
    std::optional<Value> record = decodeDataToDict(*archive, why);
    if (!record)
        return {std::nullopt, "the settings record of " + path + " does not decode: " + why, true};
    return {std::move(record), {}, false};
}

} // namespace perch::menu
