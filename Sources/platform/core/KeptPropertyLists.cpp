/*
 * Caches parsed property lists by path and checks each use against the file's current identity. A
 * read opens the file, compares the identity of the open descriptor with the kept one, and parses
 * on a mismatch. The mutex guards the map but is not held while a file is read or parsed, so two
 * threads may parse the same file at once and the later one's result stays.
 */
#include "platform/core/KeptPropertyLists.h"

#include "platform/core/OutsideFile.h"
#include "platform/core/PropertyList.h"

#include <sys/stat.h>
#include <unistd.h>

namespace perch::plist {

KeptPropertyLists::KeptPropertyLists(std::function<std::time_t()> now)
    : mNow(now ? std::move(now) : [] { return std::time(nullptr); }) {}

KeptPropertyLists& KeptPropertyLists::shared() {
    static KeptPropertyLists lists;
    return lists;
}

std::size_t KeptPropertyLists::size() const {
    const std::lock_guard lock(mMutex);
    return mFiles.size();
}

std::shared_ptr<const Value> KeptPropertyLists::read(const std::string& path) {
    const int fd = openOutsideFile(path);
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0) {
        if (fd >= 0)
            close(fd);
        const std::lock_guard lock(mMutex);
        mFiles.erase(path);
        return nullptr;
    }
    // The identity of the file as opened, taken before it is read: a write that comes during the
    // read changes it again, so what was read is not taken for the newer file.
    const FileIdentity identity = fileIdentity(status);
    {
        const std::lock_guard lock(mMutex);
        if (const auto kept = mFiles.find(path);
            kept != mFiles.end() && kept->second.identity == identity) {
            close(fd);
            return kept->second.value;
        }
    }
    const auto bytes = readOutsideFile(fd, kMaxFileSize);
    close(fd);
    std::shared_ptr<const Value> value;
    // Bytes that do not parse leave value null, which is kept like a result and spares parsing the
    // bad file again.
    if (bytes && !bytes->empty())
        if (auto parsed = parse(bytes->data(), bytes->size()))
            value = std::make_shared<const Value>(std::move(*parsed));

    const std::int64_t settledNs =
        static_cast<std::int64_t>(mNow() - kSettleSeconds) * 1'000'000'000;
    const std::lock_guard lock(mMutex);
    // With the clock at 100 s the border is 97 s: a file changed at 97 s is not kept, one changed
    // at 96 s is.
    if (identity.changedNs >= settledNs || identity.modifiedNs >= settledNs) {
        mFiles.erase(path);
        return value;
    }
    // Values already handed out survive the clearing, as their holders share ownership.
    if (mFiles.size() >= kMaxFiles && !mFiles.count(path))
        mFiles.clear();
    mFiles[path] = Kept{identity, value};
    return value;
}

std::shared_ptr<const Value> readKeptFile(const std::string& path) {
    return KeptPropertyLists::shared().read(path);
}

} // namespace perch::plist
