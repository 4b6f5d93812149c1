/*
 * Makes references only for paths that exist at that moment. A file URL is first decoded to a path
 * and then takes the same way as a plain one. stat follows links, so a dangling link fails, yet
 * the stored path still names the link.
 */
#include "platform/autostart/FSRef.h"

#include "platform/autostart/FileURL.h"

#include <sys/stat.h>

namespace perch {

std::optional<FSRef> FSRef::fromPath(const std::string& path) {
    auto clean = cleanAbsolutePath(path);
    struct stat status {};
    if (!clean || stat(clean->c_str(), &status) != 0)
        return std::nullopt;
    return FSRef(std::move(*clean));
}

std::optional<FSRef> FSRef::fromFileURL(const std::string& url) {
    const auto path = pathFromFileURL(url);
    return path ? fromPath(*path) : std::nullopt;
}

} // namespace perch
