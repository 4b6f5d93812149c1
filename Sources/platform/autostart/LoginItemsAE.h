#pragma once

#include "platform/autostart/FSRef.h"
#include "platform/core/Value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace perch {

// The user's login items, kept as desktop entries in the XDG autostart folder
// ($XDG_CONFIG_HOME/autostart, default ~/.config/autostart). Only that folder is read or
// changed, never the system's autostart folders. AutostartFolder.h says which files are entries
// and how the list is ordered; an entry added here carries an order key past every other one,
// so it comes last.

inline constexpr std::int32_t kLIAENoErr = 0;
// A position outside the list, or an item that no desktop entry can start.
inline constexpr std::int32_t kLIAEParamErr = -50;
// The folder or an entry could not be read, written or removed.
inline constexpr std::int32_t kLIAEIOErr = -36;

// kLIAENoErr and a new array in items: one dictionary per login item in list order, with "URL"
// (string: the file URL of what the entry's Exec starts; of the enclosing .app bundle, ending in
// "/", when that lies in one) and "Hidden" (boolean, the entry's Hidden key). An entry whose Exec
// is missing, cannot be split or names nothing has no "URL". A missing folder is an empty list.
// Any other status leaves items empty.
std::int32_t LIAECopyLoginItems(std::optional<Array>& items);

// Deletes the entry at index (zero-based) of the list that LIAECopyLoginItems handed out last,
// and nothing else: the very file listed, wherever the folder's order now puts it; a linked
// entry loses its link, never its target. Once an entry is removed, those behind it in that list
// move up one place, as in the folder. kLIAEParamErr for a position outside that list (or when
// no list was handed out, or the autostart folder has moved since); kLIAEIOErr when the entry's
// name now stands for another file or none, or it cannot be removed.
std::int32_t LIAERemove(std::int32_t index);

// Writes a desktop entry that starts the item at login (its executable, or for an .app bundle
// the bundle's executable), hidden as given; it stands last in the list. The entry's file is
// named after the bundle identifier (else the item's file name) and never replaces a file.
std::int32_t LIAEAddRefAtEnd(const FSRef& ref, bool hidden);

// Why the last of the calls above failed, in words, with the system's reason where there is one
// ("cannot write an entry in /home/u/.config/autostart: No space left on device"); empty when the
// last call succeeded.
const std::string& LIAELastProblem();

} // namespace perch
