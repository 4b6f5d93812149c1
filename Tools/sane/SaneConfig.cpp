/*
 * Decides which scanner to watch from the environment and a GLib key file, and tells cheaply
 * whether that file changed. chooseDevice takes the variable first, then reads the file at
 * configurationPath and hands its text to parseConfiguration; each outcome becomes a DeviceChoice.
 * configurationStamp only calls stat, so a caller can compare stamps often and run chooseDevice
 * again when they differ.
 */
#include "SaneConfig.h"

#include "platform/core/OutsideFile.h"

#include <glib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <sys/stat.h>

namespace perch::sane {
namespace {

struct KeyFileFree {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};

// An unset variable and one set to nothing both come back empty, so callers treat them alike. The
// view points into the environment and must be copied before the variable changes.
std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

DeviceChoice unusable(std::string reason) {
    return {DeviceChoice::Kind::Unusable, {}, std::move(reason)};
}

} // namespace

std::string configurationPath() {
    if (const auto config = environment("XDG_CONFIG_HOME"); !config.empty())
        return std::string(config) + "/perch/sane.conf";
    if (const auto home = environment("HOME"); !home.empty())
        return std::string(home) + "/.config/perch/sane.conf";
    return {};
}

DeviceChoice parseConfiguration(std::string_view text, const std::string& path) {
    // GLib would read a line up to a NUL byte and take the rest of the name for garbage.
    if (text.find('\0') != std::string_view::npos)
        return unusable(path + " is not a key file: it holds a NUL byte");
    std::unique_ptr<GKeyFile, KeyFileFree> file(g_key_file_new());
    GError* rawError = nullptr;
    if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE,
                                   &rawError)) {
        const std::unique_ptr<GError, ErrorFree> error(rawError);
        return unusable(path + " is not a key file: " + error->message);
    }
    if (!g_key_file_has_key(file.get(), "Scanner", "Device", nullptr))
        return {DeviceChoice::Kind::FirstWithButtons, {}, path + " names no device"};
    // rawError is still null here because loading succeeded, so it can take this error too, for
    // instance when the value is not UTF-8.
    std::unique_ptr<char, decltype(&g_free)> device(
        g_key_file_get_string(file.get(), "Scanner", "Device", &rawError), g_free);
    if (!device) {
        const std::unique_ptr<GError, ErrorFree> error(rawError);
        return unusable(path + ": the device name cannot be read: " + error->message);
    }
    if (!*device)
        return {DeviceChoice::Kind::FirstWithButtons, {}, path + " names no device"};
    return {DeviceChoice::Kind::Named, device.get(), path};
}

DeviceChoice chooseDevice() {
    if (const auto device = environment(kDeviceVariable); !device.empty())
        return {DeviceChoice::Kind::Named, std::string(device), kDeviceVariable};
    const std::string path = configurationPath();
    if (path.empty())
        return {DeviceChoice::Kind::FirstWithButtons, {}, "no configuration folder"};
    // The file is examined with stat only after reading failed, to tell a missing file, which
    // leaves the choice open, from one that exists but cannot be used.
    if (const auto text = readOutsideFile(path, kMaxConfigurationSize))
        return parseConfiguration(*text, path);
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 && errno == ENOENT)
        return {DeviceChoice::Kind::FirstWithButtons, {}, path + " is missing"};
    // When stat failed for another reason than a missing file, status is still all zero, so the
    // general message below applies. 65536 bytes do not count as too large here, 65537 do.
    if (S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) > kMaxConfigurationSize)
        return unusable(path + " is larger than 64 KiB");
    return unusable(path + " cannot be read (not a regular file, or no permission)");
}

bool ConfigurationStamp::operator==(const ConfigurationStamp& other) const {
    const auto same = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    // The change time is compared too, since it also moves when only the permissions change or the
    // modification time is set back.
    return exists == other.exists && device == other.device && inode == other.inode &&
           size == other.size && same(modified, other.modified) && same(changed, other.changed);
}

ConfigurationStamp configurationStamp() {
    const std::string path = configurationPath();
    struct stat status {};
    // A file that cannot be examined gets the same stamp as a missing one.
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return {};
    return {true, status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

} // namespace perch::sane
