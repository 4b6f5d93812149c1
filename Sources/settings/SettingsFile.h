#pragma once

#include "platform/core/Value.h"

#include <optional>
#include <string>

namespace perch::menu {

// The settings record of the main application's preferences file, read as the agent reads it
// (SettingsRecord.h), and why there is none.
struct SettingsFileRead {
    // The settings record; nullopt when the file holds none.
    std::optional<Value> record;
    // Empty when the record was read. Otherwise one line: no file at the path, the file is no
    // property list (or not a readable regular file), it holds no settings archive under
    // ZB_AppSetting, or the archive does not decode to a dictionary (with the decoder's reason).
    std::string problem;
    // True when there is a file at the path that does not hold a usable record: a fault of the
    // file, unlike a missing file.
    bool damaged = false;
};

// Reads the file at path; an empty path stands for no main application, and so no file.
SettingsFileRead readSettingsFile(const std::string& path);

} // namespace perch::menu
