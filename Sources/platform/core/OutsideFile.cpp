/*
 * Opens files without blocking and reads them within a byte limit. The file type and size are
 * checked on the open descriptor and not on the path, so the file checked is the file read.
 * Whole-file reads refuse a file over the limit, while the head read cuts it off there.
 */
#include "platform/core/OutsideFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace perch {
namespace {

// What fd holds up to limit bytes, read in a buffer first made sizeHint long; nullopt on a read
// error.
std::optional<std::string> readUpTo(int fd, std::size_t limit, std::size_t sizeHint) {
    // At least one byte long unless limit is 0, because doubling an empty buffer would not make it
    // grow.
    std::string text(std::min(limit, std::max<std::size_t>(sizeHint, 1)), '\0');
    std::size_t length = 0;
    for (;;) {
        if (length == text.size()) {
            if (text.size() >= limit)
                break;
            // Doubles up to the limit: from 4 bytes with a limit of 10 it goes to 8, then 10.
            text.resize(std::min(limit, text.size() * 2));
        }
        const ssize_t got = read(fd, text.data() + length, text.size() - length);
        // A signal interrupted the read before any data came; it is simply repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        // A read may return less than asked for, so the loop goes on until end of file or the
        // limit.
        length += static_cast<std::size_t>(got);
    }
    text.resize(length);
    return text;
}

bool isRegularFile(int fd, struct stat& status) {
    return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

std::optional<std::string> readOpenFile(int fd, std::size_t maxBytes) {
    struct stat status {};
    // Refuses an oversized file before a buffer is allocated for it. The type is tested first, as
    // st_size is meaningful here for regular files.
    if (!isRegularFile(fd, status) || static_cast<std::uintmax_t>(status.st_size) > maxBytes)
        return std::nullopt;
    // One byte past the limit, so that a file that grew since fstat is still refused.
    auto text = readUpTo(fd, maxBytes + 1, static_cast<std::size_t>(status.st_size) + 1);
    if (!text || text->size() > maxBytes)
        return std::nullopt;
    return text;
}

std::optional<std::string> readOpenFileHead(int fd, std::size_t maxBytes) {
    struct stat status {};
    if (!isRegularFile(fd, status))
        return std::nullopt;
    // The buffer starts at the full maxBytes, so it does not grow.
    return readUpTo(fd, maxBytes, maxBytes);
}

std::optional<std::string> readAndClose(int fd, std::size_t maxBytes) {
    if (fd < 0)
        return std::nullopt;
    auto text = readOpenFile(fd, maxBytes);
    close(fd);
    return text;
}

// O_NONBLOCK matters for the open itself: opening a fifo for reading would otherwise wait for a
// writer, before fstat could reject it.
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

} // namespace

int openOutsideFile(const std::string& path) {
    return path.empty() ? -1 : open(path.c_str(), kOpenFlags);
}

std::optional<std::string> readOutsideFile(const std::string& path, std::size_t maxBytes) {
    if (path.empty())
        return std::nullopt;
    return readAndClose(open(path.c_str(), kOpenFlags), maxBytes);
}

// Does not close fd, unlike the overloads that open the file themselves. Reading starts at the
// descriptor's current offset.
std::optional<std::string> readOutsideFile(int fd, std::size_t maxBytes) {
    return fd < 0 ? std::nullopt : readOpenFile(fd, maxBytes);
}

std::optional<std::string> readOutsideFileHead(const std::string& path, std::size_t maxBytes) {
    if (path.empty())
        return std::nullopt;
    const int fd = open(path.c_str(), kOpenFlags);
    if (fd < 0)
        return std::nullopt;
    auto head = readOpenFileHead(fd, maxBytes);
    close(fd);
    return head;
}

std::optional<std::string> readOutsideFileAt(int dirFd, const char* name, std::size_t maxBytes) {
    return readAndClose(openat(dirFd, name, kOpenFlags), maxBytes);
}

} // namespace perch
