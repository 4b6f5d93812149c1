#pragma once

#include "platform/core/FileIdentity.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <list>
#include <unordered_map>

namespace perch {

// Images of files, decoded fitted to a small size and kept while their file stays the same
// (device, inode, size and modification time), so that a menu opened again decodes nothing and
// a large picture costs only its small copy. Decoding is bounded per round (one opening of the
// menu): files past the round's pixel budget give a null image for that round and are tried
// again in the next. The least recently used images go first past the capacity.
class ImageFileCache {
public:
    // Declared pixels decoded per round: a few large photographs' worth.
    static constexpr qint64 kRoundPixelBudget = 32LL * 1000 * 1000;
    static constexpr std::size_t kCapacity = 512;

    explicit ImageFileCache(qint64 roundPixelBudget = kRoundPixelBudget,
                            std::size_t capacity = kCapacity)
        : mRoundPixelBudget(roundPixelBudget), mCapacity(capacity), mPixelsLeft(roundPixelBudget) {}

    // The one cache of the process, on the main thread.
    static ImageFileCache& shared();

    // Starts a round with a full budget.
    void startRound() { mPixelsLeft = mRoundPixelBudget; }
    // The image in the file at path fitted within fit (see readImageFileFitted); null when the
    // file holds none, cannot be read, or is past the round's budget.
    QImage image(const QString& path, const QSize& fit);

    // What is left of this round's budget.
    qint64 pixelsLeft() const { return mPixelsLeft; }

private:
    struct Key {
        QString path;
        int fitWidth = 0;
        int fitHeight = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept;
    };
    // What identifies a file's content without reading it.
    struct Entry {
        FileIdentity stamp;
        QImage image;
        std::list<Key>::iterator use;
    };

    const qint64 mRoundPixelBudget;
    const std::size_t mCapacity;
    qint64 mPixelsLeft;
    std::unordered_map<Key, Entry, KeyHash> mEntries;
    std::list<Key> mUse; // most recent first
};

} // namespace perch
