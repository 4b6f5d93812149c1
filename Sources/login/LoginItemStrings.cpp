/*
 * Splits URL strings into a parent and a name and compares both with a reference string to single
 * out junk login items. The parts are views into the caller's string, which must outlive them.
 */
#include "login/LoginItemStrings.h"

namespace perch::login {
namespace {

// path without its trailing slashes; a path made only of slashes keeps one.
std::string_view withoutTrailingSlashes(std::string_view path) {
    const std::size_t last = path.find_last_not_of('/');
    // An empty path stays empty here, as substr is cut to the length.
    if (last == std::string_view::npos)
        return path.substr(0, 1);
    return path.substr(0, last + 1);
}

} // namespace

std::string referenceString(std::string_view url) { return std::string(url) + '/'; }

std::string_view namePart(std::string_view path) {
    const std::string_view trimmed = withoutTrailingSlashes(path);
    const std::size_t slash = trimmed.rfind('/');
    // A lone "/" is returned whole, since cutting after its slash would leave an empty name.
    if (slash == std::string_view::npos || trimmed.size() == 1)
        return trimmed;
    return trimmed.substr(slash + 1);
}

std::string_view parentPart(std::string_view path) {
    const std::string_view trimmed = withoutTrailingSlashes(path);
    const std::size_t slash = trimmed.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    const std::string_view parent = withoutTrailingSlashes(trimmed.substr(0, slash));
    // For "/A" nothing stands before the slash, so the root "/" is the parent.
    return parent.empty() ? trimmed.substr(0, 1) : parent;
}

bool isJunkItem(std::string_view item, std::string_view reference) {
    const bool sameParent = parentPart(item) == parentPart(reference);
    const bool sameName = namePart(item) == namePart(reference);
    return sameParent != sameName;
}

} // namespace perch::login
