#pragma once

#include <optional>
#include <string>
#include <utility>

namespace perch {

// A reference to a file or folder that existed when the reference was made: what the login-items
// operations take to name an item. Made from a path or a file URL; making one fails when nothing
// stands there. The path is kept in its clean spelling (cleanAbsolutePath), links unresolved, so
// that the item's URL in the list is the URL of that same path.
class FSRef {
public:
    static std::optional<FSRef> fromPath(const std::string& path);
    static std::optional<FSRef> fromFileURL(const std::string& url);

    const std::string& path() const { return mPath; }

private:
    explicit FSRef(std::string path) : mPath(std::move(path)) {}

    std::string mPath;
};

} // namespace perch
