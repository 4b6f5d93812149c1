/*
 * Finds a main application's preferences file and replaces it with a one-key property list. The
 * two public functions are separate steps: preferencesFilePathFor only works out a path, and
 * writePreferencesFile takes whatever path it is given. Writing runs from the record through the
 * typedstream encoder and the property list form to bytes, which go to a temporary file beside the
 * target and are renamed over it. Until that rename the old file is untouched, so a failure at an
 * earlier step only has to remove the temporary file.
 */
#include "PreferencesWriter.h"

#include "platform/core/PropertyList.h"
#include "platform/typedstream/TypedStreamEncoder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr auto kAppSettingKey = "ZB_AppSetting";

void setError(std::string* error, std::string message) {
    if (error)
        *error = std::move(message);
}

std::string propertyListBytes(const perch::Value& preferences, PreferencesFormat format) {
    if (format == PreferencesFormat::Xml)
        return perch::plist::toXml(preferences);
    const perch::Bytes binary = perch::plist::toBinary(preferences);
    return std::string(binary.begin(), binary.end());
}

// lstat does not follow links, so a symbolic link counts as present even when its target is gone.
bool exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// Writes all of content to fd; false on the first failure, with errno set.
bool writeAll(int fd, const std::string& content) {
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t count = ::write(fd, content.data() + written, content.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        // A count of 0 is taken as failure too, since trying again without progress could loop for
        // good.
        if (count <= 0)
            return false;
        written += static_cast<std::size_t>(count);
    }
    return true;
}

// A new file beside path, made with mode 0666 less the umask; its descriptor and name, or -1.
int createTemporaryBeside(const std::string& path, std::string& name) {
    // O_EXCL refuses a name already in use, and only that refusal (EEXIST) moves on to the next
    // number; other errors return at once with errno kept for the caller. Staying in the target's
    // folder keeps both names on one file system, which rename needs.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        name = path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The user's home folder: $HOME, else the password database's entry; empty when neither has one.
std::string homeFolder() {
    // A HOME that is set but empty counts as unset.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    // sysconf answers -1 when it has no fixed limit; 16384 bytes are used then.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 with found null when the user has no entry, so both are checked. pw_dir
    // points into buffer, and the returned string copies it before buffer goes away.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return found->pw_dir;
    return {};
}

} // namespace

std::string preferencesFilePathFor(const std::string& identifier, std::string* error) {
    if (identifier.empty() || identifier.find('/') != std::string::npos) {
        setError(error, "the bundle identifier \"" + identifier +
                            "\" names no file: it is empty or holds a \"/\"");
        return {};
    }
    const std::string home = homeFolder();
    if (home.empty()) {
        setError(error, "there is no home folder");
        return {};
    }
    const std::string bare = home + "/Library/Preferences/" + identifier;
    const std::string withExtension = bare + ".plist";
    // The agent reads the bare name when both files are there.
    if (exists(bare) && exists(withExtension))
        return bare;
    return withExtension;
}

bool writePreferencesFile(const std::string& path, const perch::Value& record,
                          PreferencesFormat format, std::string* error) {
    const perch::Value preferences(
        perch::Dictionary{{kAppSettingKey, perch::Value(perch::typedstream::encode(record))}});
    const std::string content = propertyListBytes(preferences, format);
    if (content.empty()) {
        setError(error, "the property list could not be made");
        return false;
    }
    // Takes the error number as a value, because forming the message may itself change errno.
    const auto failed = [&](const char* what, int reason) {
        setError(error, "cannot write " + path + ": " + what + ": " + std::strerror(reason));
        return false;
    };
    // The outcome in ec is not looked at: when the folder is still missing, making the temporary
    // file fails and reports the reason.
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, ec);
    std::string temporary;
    const int fd = createTemporaryBeside(path, temporary);
    if (fd < 0)
        return failed("no file can be made beside it", errno);
    // A replaced file keeps its mode.
    struct stat old {};
    // The steps stop at the first failure. fsync comes before the rename so that the final name
    // does not come to stand for data not yet on disk. With no regular file at path the new file's
    // mode stands; otherwise the mask drops the file type bits, so 0100600 gives 0600.
    bool written = writeAll(fd, content) && ::fsync(fd) == 0 &&
                   (::stat(path.c_str(), &old) != 0 || !S_ISREG(old.st_mode) ||
                    ::fchmod(fd, old.st_mode & 07777) == 0);
    // Saved now because close and unlink below may overwrite errno. It means something only when
    // written is false.
    int reason = errno;
    // A late write error can first show up at close, so it counts as failure, but it does not
    // displace an earlier reason.
    if (::close(fd) != 0 && written) {
        written = false;
        reason = errno;
    }
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        reason = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return failed("the new file could not be written or put in place", reason);
    }
    return true;
}
