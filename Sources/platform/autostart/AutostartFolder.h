#pragma once

#include "platform/autostart/DesktopEntry.h"

#include <cstddef>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace perch::autostart {

// The desktop entries of an autostart folder, read and changed on the file system.
//
// An entry is a file named "*.desktop" that is a regular file or a link to one: desktops start
// linked entries too. Reading follows such a link; removing unlinks the link itself and never
// touches what it points to. Other names, folders, dangling links and special files are no
// entries. List order: by the order key (entries without one, written by other programs, count
// as 0 and come first), then by file name, byte by byte.

// A folder holding more entries than this is refused rather than read.
inline constexpr std::size_t kMaxEntries = 4096;
// An entry longer than this is listed unread, as an entry without URL.
inline constexpr std::size_t kMaxEntrySize = 64 * 1024;

// The user's autostart folder: $XDG_CONFIG_HOME/autostart, with ~/.config standing in for an
// unset, empty or relative XDG_CONFIG_HOME. Read anew at each call.
std::string userFolder();

// The identity of a folder entry's own file (a link's, not its target's): its name can be
// given to another file between a listing and a removal.
struct EntryIdentity {
    std::string fileName;
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const EntryIdentity&) const = default;
};

struct FolderEntry {
    EntryIdentity identity;
    LoginEntry entry;
};

// Each operation that fails leaves the reason in errno.

// The entries of folder in list order. Empty when the folder does not exist; nullopt when it
// cannot be read (not a folder, no permission; EMFILE: more than kMaxEntries entries).
std::optional<std::vector<FolderEntry>> readEntries(const std::string& folder);

// Unlinks the entry of folder that has identity, and nothing else. false when its name is no entry
// name (EINVAL: holds a "/" or does not end in ".desktop"), the name now stands for another file
// (ESTALE) or for none, or the unlink fails.
bool removeEntry(const std::string& folder, const EntryIdentity& identity);

// Writes text as a new entry "<stem>.desktop", or "<stem>-2.desktop", "-3" ... when the name is
// taken; never replaces a file. The text goes to a hidden temporary file in the folder that is
// then renamed to a free name, so the entry appears whole or not at all. The folder is made
// (mode 0700) when missing. Answers the file name written; nullopt on failure, leaving nothing
// behind.
std::optional<std::string> addEntry(const std::string& folder, const std::string& stem,
                                    const std::string& text);

} // namespace perch::autostart
