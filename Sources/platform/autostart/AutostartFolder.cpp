/*
 * Lists, removes and adds the desktop entries of a folder, with the file system as the only state.
 * A listing records the device and inode of each entry beside its name, and a removal compares
 * them again before it unlinks. An add writes and syncs a temporary file, then moves it to the
 * first free name. Failures travel through errno, so the order of system calls matters wherever
 * one could overwrite the reason.
 */
#include "platform/autostart/AutostartFolder.h"

#include "platform/core/OutsideFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <tuple>

namespace perch::autostart {
namespace {

constexpr std::string_view kSuffix = ".desktop";
// Names tried for a new entry before the add gives up: "<stem>.desktop" up to "<stem>-99".
constexpr int kMaxNameTries = 99;

// Owns one descriptor and closes it on every way out of a scope. Copying is deleted because two
// owners would close the same number twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : mFd(fd) {}
    ~FileDescriptor() {
        if (mFd >= 0)
            close(mFd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return mFd; }
    // Closes now, answering whether the close succeeded (a late write error shows here).
    bool release() {
        // The member is cleared before the close, so the destructor does not close the number
        // again even when this close fails; by then it could belong to another file.
        const int fd = mFd;
        mFd = -1;
        return close(fd) == 0;
    }

private:
    int mFd;
};

struct DirectoryCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// The size must exceed that of the suffix, so a file named just ".desktop" is no entry. Refusing
// "/" keeps a name from leading out of the folder.
bool isEntryName(std::string_view name) {
    return name.size() > kSuffix.size() && name.ends_with(kSuffix) &&
           name.find('/') == std::string_view::npos;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        // write may take only part of the text, so each round goes on from the first byte not yet
        // written. An interrupted call wrote nothing and is simply repeated.
        const ssize_t put = write(fd, text.data() + written, text.size() - written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        written += static_cast<std::size_t>(put);
    }
    return true;
}

// Moves from to the name to unless that name is taken (errno EEXIST then).
bool moveToFreeName(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these two errors mean that the flag is not supported. Others, EEXIST among them, go
    // back to the caller with errno as it is.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without RENAME_NOREPLACE: a hard link refuses a taken name just as surely.
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    unlink(from.c_str());
    return true;
}

} // namespace

std::string userFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string base = config && config[0] == '/'
                                 ? std::string(config)
                                 : std::string(g_get_home_dir()) + "/.config";
    return base + "/autostart";
}

std::optional<std::vector<FolderEntry>> readEntries(const std::string& folder) {
    std::unique_ptr<DIR, DirectoryCloser> dir(opendir(folder.c_str()));
    if (!dir) {
        if (errno == ENOENT)
            return std::vector<FolderEntry>{};
        return std::nullopt;
    }
    const int dirFd = dirfd(dir.get());
    std::vector<FolderEntry> entries;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared in each round because the calls further down may have set it.
        errno = 0;
        const dirent* item = readdir(dir.get());
        if (!item)
            break;
        // The first status follows links and decides whether the target is a regular file; the
        // second describes the link itself, which is the identity that removeEntry checks later.
        struct stat status {};
        struct stat own {};
        if (!isEntryName(item->d_name) || fstatat(dirFd, item->d_name, &status, 0) != 0 ||
            !S_ISREG(status.st_mode) ||
            fstatat(dirFd, item->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // Checked only once another real entry is found, so a folder of exactly 4096 entries is
        // still listed and the 4097th makes the call fail.
        if (entries.size() == kMaxEntries) {
            errno = EMFILE;
            return std::nullopt;
        }
        // An entry that cannot be read stays in the list with default values, so it can still be
        // seen and removed.
        const auto text = readOutsideFileAt(dirFd, item->d_name, kMaxEntrySize);
        entries.push_back(
            {{item->d_name, own.st_dev, own.st_ino}, text ? parseLoginEntry(*text) : LoginEntry{}});
    }
    if (errno != 0)
        return std::nullopt;
    // readdir gives no useful order. Orders 0, 2 and 1 come out as 0, 1, 2, and equal orders are
    // settled by file name, which is unique in a folder.
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        return std::tie(a.entry.order, a.identity.fileName) <
               std::tie(b.entry.order, b.identity.fileName);
    });
    return entries;
}

bool removeEntry(const std::string& folder, const EntryIdentity& identity) {
    if (!isEntryName(identity.fileName)) {
        errno = EINVAL;
        return false;
    }
    // Holding the folder open makes the check and the unlink work in the same folder, even if its
    // path is renamed in between.
    const FileDescriptor dirFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat own {};
    if (dirFd.get() < 0 ||
        fstatat(dirFd.get(), identity.fileName.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (own.st_dev != identity.device || own.st_ino != identity.inode) {
        errno = ESTALE;
        return false;
    }
    return unlinkat(dirFd.get(), identity.fileName.c_str(), 0) == 0;
}

std::optional<std::string> addEntry(const std::string& folder, const std::string& stem,
                                    const std::string& text) {
    if (!isEntryName(stem + std::string(kSuffix))) {
        errno = EINVAL;
        return std::nullopt;
    }
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
        return std::nullopt;
    // The name neither is hidden by chance nor ends in ".desktop": isEntryName refuses it, so a
    // listing made meanwhile leaves the unfinished file out.
    std::string temporary = folder + "/.perch-entry-XXXXXX";
    FileDescriptor fd(g_mkstemp_full(temporary.data(), O_RDWR | O_CLOEXEC, 0644));
    if (fd.get() < 0)
        return std::nullopt;
    // The data is synced and the file closed before it gets its final name, so a late write error
    // is found while no entry is visible yet.
    if (writeAll(fd.get(), text) && fsync(fd.get()) == 0 && fd.release()) {
        // For the stem "perch" this tries "perch.desktop", "perch-2.desktop" and so on up to
        // "perch-99.desktop". Any error but a taken name ends the search, since another name would
        // not help.
        for (int n = 1; n <= kMaxNameTries; ++n) {
            const std::string name =
                stem + (n == 1 ? std::string() : "-" + std::to_string(n)) + std::string(kSuffix);
            if (moveToFreeName(temporary, folder + "/" + name))
                return name;
            if (errno != EEXIST)
                break;
        }
    }
    // unlink may change errno, so the reason for the failure is kept across it.
    const int failure = errno;
    unlink(temporary.c_str());
    errno = failure;
    return std::nullopt;
}

} // namespace perch::autostart
