#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace perch {

// The one spelling this module uses for an absolute path: empty and "." components and trailing
// slashes dropped ("/a//b/./c/" is "/a/b/c"); ".." stays as written, links stay unresolved.
// nullopt for an empty or relative path, or one holding a NUL byte.
std::optional<std::string> cleanAbsolutePath(std::string_view path);

// The file URL ("file:///...") of the clean spelling of an absolute path, percent-encoded as
// g_filename_to_uri does; no slash is added. nullopt where cleanAbsolutePath gives none.
std::optional<std::string> fileURLString(const std::string& path);

// The absolute path that a file URL names (g_filename_from_uri); nullopt for any other URL,
// including a file URL with a host part.
std::optional<std::string> pathFromFileURL(const std::string& url);

} // namespace perch
