/*
 * Converts between paths and file URLs, with one spelling for each absolute path. fileURLString
 * cleans before it encodes, while pathFromFileURL returns the decoded path as it stands, so its
 * caller has to clean it.
 */
#include "platform/autostart/FileURL.h"

#include <glib.h>

namespace perch {

std::optional<std::string> cleanAbsolutePath(std::string_view path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string clean;
    std::size_t start = 0;
    while (start < path.size()) {
        // Without a further slash, find gives npos and the component runs to the end of the path;
        // start then lies past the end and the loop stops.
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view component = path.substr(start, end - start);
        if (!component.empty() && component != ".") {
            clean += '/';
            clean += component;
        }
        start = end + 1;
    }
    // "/" and "/./" have no component to keep and would otherwise come out empty.
    return clean.empty() ? std::string("/") : clean;
}

std::optional<std::string> fileURLString(const std::string& path) {
    const auto clean = cleanAbsolutePath(path);
    if (!clean)
        return std::nullopt;
    g_autofree char* uri = g_filename_to_uri(clean->c_str(), nullptr, nullptr);
    if (!uri)
        return std::nullopt;
    return std::string(uri);
}

std::optional<std::string> pathFromFileURL(const std::string& url) {
    if (url.find('\0') != std::string::npos)
        return std::nullopt;
    g_autofree char* hostname = nullptr;
    g_autofree char* path = g_filename_from_uri(url.c_str(), &hostname, nullptr);
    if (!path || hostname)
        return std::nullopt;
    return std::string(path);
}

} // namespace perch
