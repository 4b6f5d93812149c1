/*
 * Serves decoded images by path and fit size: an entry is used while the file's identity matches
 * its stamp, else dropped and decoded anew. The map holds the images and the list their order of
 * use; each entry keeps an iterator to its list node, so both change together.
 */
#include "platform/workspace/ImageFileCache.h"

#include "platform/workspace/ImageFile.h"

#include <QFile>
#include <QHash>

#include <sys/stat.h>

namespace perch {

std::size_t ImageFileCache::KeyHash::operator()(const Key& key) const noexcept {
    return qHashMulti(0, key.path, key.fitWidth, key.fitHeight);
}

ImageFileCache& ImageFileCache::shared() {
    static ImageFileCache cache;
    return cache;
}

QImage ImageFileCache::image(const QString& path, const QSize& fit) {
    // Taken before the file is read: should the file change in between, the entry holds the older
    // stamp and the next look-up decodes again.
    const std::optional<FileIdentity> stamp = fileIdentity(QFile::encodeName(path).toStdString());
    if (!stamp || !stamp->regular)
        return {};
    const Key key{path, fit.width(), fit.height()};
    if (auto found = mEntries.find(key); found != mEntries.end()) {
        if (found->second.stamp == *stamp) {
            mUse.splice(mUse.begin(), mUse, found->second.use);
            return found->second.image;
        }
        mUse.erase(found->second.use);
        mEntries.erase(found);
    }

    FittedImage read = readImageFileFitted(path, fit, mPixelsLeft);
    if (read.overBudget)
        return {};
    // A file that holds no image is remembered too, so that it is not read again unchanged.
    mUse.push_front(key);
    mEntries.emplace(key, Entry{*stamp, read.image, mUse.begin()});
    if (mEntries.size() > mCapacity) {
        mEntries.erase(mUse.back());
        mUse.pop_back();
    }
    return read.image;
}

} // namespace perch
