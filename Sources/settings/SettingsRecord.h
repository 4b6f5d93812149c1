#pragma once

#include "platform/core/Value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace perch::menu {

// A job list longer than this counts as absent: a menu of so many items would take seconds to
// build and could not be used.
inline constexpr std::size_t kMaxJobEntries = 4096;

// The read of the main application's preferences file, in the order the agent takes it:
//   property list (perch::plist) -> settingsArchive -> decodeDataToDict (the settings
//   record) -> readSettingsRecord and, for the menu, jobList -> readJobRecords (JobRecord.h).
// Each step answers nothing for input it cannot use; no step fails in any other way.

// The archived settings record in a preferences file's content: the data under ZB_AppSetting of
// a dictionary; nullptr when preferences is no dictionary, lacks the key, or holds other than
// data under it.
const Bytes* settingsArchive(const Value& preferences);

// The settings record: the dictionary that the typedstream archive decodes to; nullopt when the
// archive does not decode (malformed, other classes, or larger than a settings record can be:
// over 4 MiB, 262,144 items or a tree of 4,194,304 units, see typedstream::Limits) or decodes to
// anything other than a dictionary.
std::optional<Value> decodeDataToDict(const Bytes& archive);
// The same, setting why to the reason when it answers nullopt: the decoder's own, or that the
// archive holds no dictionary.
std::optional<Value> decodeDataToDict(const Bytes& archive, std::string& why);

// The four controller settings of a settings record. Each is nullopt when its key is absent or
// its value has the wrong type (SettingsValues.h): the field it feeds is then left alone.
struct SettingsRecord {
    std::optional<bool> isModal;           // ZB_IsModal, truth value
    std::optional<std::uint32_t> appState; // ZB_AppState, integer value (low 32 bits)
    std::optional<bool> startAppPlugInScn; // ZB_StartAppPlugInScn, truth value
    std::optional<bool> showIcnLogInPC;    // ZB_ShowIcnLogInPC, truth value

    bool operator==(const SettingsRecord&) const = default;
};
SettingsRecord readSettingsRecord(const Value& record);

// The record's job list (ZB_JobMdlArray); nullptr when absent, not an array, or longer than
// kMaxJobEntries.
const Value* jobList(const Value& record);

} // namespace perch::menu
