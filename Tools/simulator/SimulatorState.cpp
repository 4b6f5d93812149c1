/*
 * Locates, parses, formats and replaces the small text file that holds the simulated scanner's
 * state. Reading is strict but does not report errors: text that parseState rejects, like a file
 * that cannot be read, becomes kUnplugged. Writing formats the state into a temporary file beside
 * the target and renames it into place, so a reader polling meanwhile does not meet half a file.
 * No state is kept in memory between calls; the file is the only thing reader and writer share.
 */
#include "SimulatorState.h"

#include "platform/core/OutsideFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace perch::sim {
namespace {

// Unset and empty variables both give an empty view. The view points into the environment itself,
// so it must be copied before the environment changes.
std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    path += '/';
    path += name;
    return path;
}

// The whole text must be the number: from_chars skips no blanks and takes no plus sign, and stop
// must reach the end. So "2" is taken, while "2 ", "+2" and an out-of-range value give nullopt.
template <typename Number> std::optional<Number> parseNumber(std::string_view text) {
    Number number{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return number;
}

// Sets target from text once; a second value for the same key is an error.
template <typename Number> bool takeOnce(std::optional<Number>& target, std::string_view text) {
    if (target)
        return false;
    target = parseNumber<Number>(text);
    return target.has_value();
}

// Reads errno, so it must be called right after the failing call, before close or unlink can
// change it.
std::string describeErrno(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

std::string stateFilePath() {
    if (const auto path = environment("PERCH_SIM_STATE"); !path.empty())
        return std::string(path);
    if (const auto runtime = environment("XDG_RUNTIME_DIR"); !runtime.empty())
        return joinPath(runtime, kStateFileName);
    if (const auto cache = environment("XDG_CACHE_HOME"); !cache.empty())
        return joinPath(cache, kStateFileName);
    if (const auto home = environment("HOME"); !home.empty())
        return joinPath(joinPath(home, ".cache"), kStateFileName);
    return {};
}

std::optional<ScannerState> parseState(std::string_view text) {
    std::optional<std::int32_t> connection;
    std::optional<std::uint32_t> button;
    while (!text.empty()) {
        // Without a final newline find gives npos, and min turns that into the rest of the text.
        // For a last line "button=2" lineEnd is 8, and the second min removes 8 characters, not 9.
        const std::size_t lineEnd = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, lineEnd);
        text.remove_prefix(std::min(lineEnd + 1, text.size()));
        if (line.empty())
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        // An unknown key counts as not taken, so one stray line rejects the whole text. A line
        // ending in "\r\n" fails as well, because the "\r" stays in the value.
        const bool taken = key == "connection" ? takeOnce(connection, value)
                           : key == "button"   ? takeOnce(button, value)
                                               : false;
        if (!taken)
            return std::nullopt;
    }
    if (!connection || !button)
        return std::nullopt;
    return ScannerState{*connection, *button};
}

// The result parses back to the same state. At its longest it is 41 bytes, well under
// kMaxStateFileSize.
std::string formatState(const ScannerState& state) {
    return "connection=" + std::to_string(state.connection) +
           "\nbutton=" + std::to_string(state.button) + "\n";
}

ScannerState readStateFile(const std::string& path) {
    const auto text = perch::readOutsideFile(path, kMaxStateFileSize);
    return text ? parseState(*text).value_or(kUnplugged) : kUnplugged;
}

bool writeStateFile(const std::string& path, const ScannerState& state, std::string& error) {
    const std::size_t slash = path.rfind('/');
    // A slash at position 0 means the parent is the root folder, which needs no making; without a
    // slash the file goes into the current folder. Only the last folder is made, so its own parent
    // must exist.
    if (slash != std::string::npos && slash > 0) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            error = describeErrno("cannot make the folder", folder);
            return false;
        }
    }
    // mkostemp overwrites the six X characters in place, so temporary then holds the real name for
    // the rename and unlink below. The file is made readable and writable by its owner only.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = describeErrno("cannot write beside", path);
        return false;
    }
    bool written = writeAll(fd, formatState(state));
    if (!written)
        error = describeErrno("cannot write", temporary);
    // The descriptor is closed even after a failed write, but a close error is reported only when
    // the write had succeeded, so the first reason is kept.
    if (::close(fd) != 0 && written) {
        written = false;
        error = describeErrno("cannot write", temporary);
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = describeErrno("cannot replace", path);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace perch::sim
