#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace perch::desktop {

// Installed applications' desktop entries, as GIO finds them: the applications folders of
// XDG_DATA_HOME then XDG_DATA_DIRS, an entry of one id hiding those of the same id after it,
// Hidden entries and entries whose TryExec is missing left out. Every answer is the entry's path.

// The entry of desktop file id id ("org.example.Viewer" or "org.example.Viewer.desktop").
std::optional<std::string> entryPathForId(const std::string& id);
// The entry whose Name, as written or as localized for the user's language, is name; of several,
// the one of the smallest id.
std::optional<std::string> entryPathForName(const std::string& name);
// The entry of the default handler of x-scheme-handler/<scheme>: the one the mimeapps.list files
// name, else the first handler of the type in the applications folders' MIME caches
// (mimeinfo.cache, written by update-desktop-database); nullopt when scheme is no URI scheme or
// there is none.
std::optional<std::string> defaultEntryPathForScheme(const std::string& scheme);

// The Icon of the desktop entry whose text is given, localized for the user's language: an icon
// name or an absolute path. nullopt when the text is no desktop entry or has no Icon.
std::optional<std::string> entryIcon(std::string_view text);

} // namespace perch::desktop
