#pragma once

#include "platform/core/Value.h"

#include <string>

// Writing a main application's preferences file, the one the agent reads its settings from:
// ~/Library/Preferences/<bundle identifier>.plist, a property list whose key ZB_AppSetting holds
// the settings record archived as a typedstream (docs/settings-file.md). Plain C++ on libplist and
// our typedstream encoder, shared by PerchScan, `perchctl settings write` and the vendors' C
// library (include/PerchSettings.h), which links no Qt.

enum class PreferencesFormat { Binary, Xml };

// The preferences file that the agent reads for a main application with this bundle identifier,
// in ~/Library/Preferences ($HOME, else the password database's home): the bare identifier when
// both it and "<identifier>.plist" exist there, else "<identifier>.plist". Empty, with a message in
// *error, for an identifier that names no file (empty, or holding a "/") and when there is no home
// folder.
std::string preferencesFilePathFor(const std::string& identifier, std::string* error = nullptr);

// Replaces the file at path, atomically, with a property list of the given form whose one key
// ZB_AppSetting holds record archived; makes the folder when missing. A new file's mode is
// 0666 less the umask; a replaced file keeps its mode. False, with a message in *error, when it
// cannot; the file is then left as it was.
bool writePreferencesFile(const std::string& path, const perch::Value& record,
                          PreferencesFormat format, std::string* error);
