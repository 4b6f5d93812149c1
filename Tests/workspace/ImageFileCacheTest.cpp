// Image files decoded small and kept while unchanged: what a menu opened again reuses, and the
// bound on what one opening decodes.
#include "platform/workspace/ImageFileCache.h"
#include "DesktopFixture.h"

#include "platform/workspace/ImageFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using perch::ImageFileCache;
using perch::test::DesktopFixture;

constexpr QSize kFit(32, 32);

class ImageFileCacheTest : public ::testing::Test {
protected:
    QString writePng(const QString& name, const QColor& colour, QSize size) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        const QString path = dir.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    static QColor centre(const QImage& image) {
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }
    QTemporaryDir dir;
};

TEST_F(ImageFileCacheTest, LargeImagesAreDecodedFittedAndSmallOnesKeepTheirSize) {
    qint64 budget = ImageFileCache::kRoundPixelBudget;
    struct Case {
        QSize stored;
        QSize read;
    };
    for (const Case c : {Case{{3000, 3000}, {32, 32}}, Case{{3000, 1500}, {32, 16}},
                         Case{{20, 4000}, {1, 32}}, Case{{10, 12}, {10, 12}}}) {
        SCOPED_TRACE(
            QStringLiteral("%1x%2").arg(c.stored.width()).arg(c.stored.height()).toStdString());
        const QString path = writePng(QStringLiteral("p.png"), Qt::red, c.stored);
        const perch::FittedImage read = perch::readImageFileFitted(path, kFit, budget);
        EXPECT_FALSE(read.overBudget);
        EXPECT_EQ(read.image.size(), c.read);
        EXPECT_EQ(centre(read.image), QColor(Qt::red));
    }
}

// A photograph of 6000 x 4000 pixels would take 96 MB decoded whole, past the limit: JPEG is
// decoded at a fraction of that and shown; a PNG of that size cannot be and stays refused.
TEST_F(ImageFileCacheTest, AJpegLargerThanTheLimitIsDecodedAtAFraction) {
    const QSize photo(6000, 4000);
    ASSERT_FALSE(static_cast<qint64>(photo.width()) * photo.height() * 4 <=
                 qint64{perch::kMaxImageMegabytes} * 1024 * 1024);
    const QString jpeg = dir.path() + QStringLiteral("/photo.jpg");
    {
        QImage image(photo, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(jpeg, "JPEG"));
    }
    qint64 budget = ImageFileCache::kRoundPixelBudget;
    const perch::FittedImage read = perch::readImageFileFitted(jpeg, kFit, budget);
    EXPECT_FALSE(read.overBudget);
    ASSERT_EQ(read.image.size(), QSize(32, 21));
    const QColor colour = centre(read.image);
    EXPECT_GT(colour.red(), 240);
    EXPECT_LT(colour.green() + colour.blue(), 30);
    // Charged what was decoded: a quarter of each side at the most, not the whole photograph.
    EXPECT_GE(budget, ImageFileCache::kRoundPixelBudget - 3000 * 2000);
    // Whole, it is still refused.
    EXPECT_TRUE(perch::readImageFile(jpeg).isNull());

    const QString png = dir.path() + QStringLiteral("/photo.png");
    ASSERT_TRUE(DesktopFixture::writeFile(png, DesktopFixture::pngDeclaring(6000, 4000)));
    budget = ImageFileCache::kRoundPixelBudget;
    EXPECT_TRUE(perch::readImageFileFitted(png, kFit, budget).image.isNull());
}

TEST_F(ImageFileCacheTest, AnImageIsReusedWhileItsFileIsUnchangedAndReadAgainOnceItChanges) {
    ImageFileCache cache;
    const QString path = writePng(QStringLiteral("job.png"), Qt::red, {64, 64});
    ASSERT_EQ(centre(cache.image(path, kFit)), QColor(Qt::red));

    // Read again unchanged: nothing decoded.
    cache.startRound();
    EXPECT_EQ(centre(cache.image(path, kFit)), QColor(Qt::red));
    EXPECT_EQ(cache.pixelsLeft(), ImageFileCache::kRoundPixelBudget);

    // Other content of the same size, its modification time put back: the change time tells.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    const QString blue = writePng(QStringLiteral("blue.png"), Qt::blue, {64, 64});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.size(), QFileInfo(blue).size());
    QFile source(blue);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    file.write(source.readAll());
    file.close();
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    EXPECT_EQ(centre(cache.image(path, kFit)), QColor(Qt::blue));

    // Replaced by another file under the same name (another inode): decoded again.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(writePng(QStringLiteral("green.png"), Qt::green, {64, 64}), path));
    EXPECT_EQ(centre(cache.image(path, kFit)), QColor(Qt::green));
    // Gone: nothing.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_TRUE(cache.image(path, kFit).isNull());
}

TEST_F(ImageFileCacheTest, ARoundDecodesAtMostItsBudgetAndTheRestComeNextRound) {
    ImageFileCache cache(2 * 1000 * 1000);
    QStringList paths;
    for (const char* name : {"a.png", "b.png", "c.png"})
        paths << writePng(QString::fromLatin1(name), Qt::red, {1000, 800});
    // 0.8 million pixels each: two fit in a round of two million, the third waits.
    EXPECT_FALSE(cache.image(paths[0], kFit).isNull());
    EXPECT_FALSE(cache.image(paths[1], kFit).isNull());
    EXPECT_TRUE(cache.image(paths[2], kFit).isNull());
    cache.startRound();
    for (const QString& path : paths)
        EXPECT_FALSE(cache.image(path, kFit).isNull()) << path.toStdString();
    EXPECT_EQ(cache.pixelsLeft(), 2 * 1000 * 1000 - 800 * 1000);
}

TEST_F(ImageFileCacheTest, PastItsCapacityTheLeastRecentlyUsedImageGoes) {
    ImageFileCache cache(ImageFileCache::kRoundPixelBudget, 2);
    const QString a = writePng(QStringLiteral("a.png"), Qt::red, {100, 100});
    const QString b = writePng(QStringLiteral("b.png"), Qt::red, {100, 100});
    const QString c = writePng(QStringLiteral("c.png"), Qt::red, {100, 100});
    cache.image(a, kFit);
    cache.image(b, kFit);
    cache.image(a, kFit); // a is now the most recent
    cache.image(c, kFit); // b goes
    cache.startRound();
    cache.image(a, kFit);
    cache.image(c, kFit);
    EXPECT_EQ(cache.pixelsLeft(), ImageFileCache::kRoundPixelBudget);
    cache.image(b, kFit);
    EXPECT_EQ(cache.pixelsLeft(), ImageFileCache::kRoundPixelBudget - 100 * 100);
}

TEST_F(ImageFileCacheTest, WhatIsNoImageFileGivesNothing) {
    ImageFileCache cache;
    const QString fifo = dir.path() + QStringLiteral("/fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, dir.path(), QStringLiteral("/dev/zero"),
                                dir.path() + QStringLiteral("/missing.png")})
        EXPECT_TRUE(cache.image(path, kFit).isNull()) << path.toStdString();
    const QString text = dir.path() + QStringLiteral("/notes.png");
    ASSERT_TRUE(DesktopFixture::writeFile(text, "not an image"));
    EXPECT_TRUE(cache.image(text, kFit).isNull());
}

} // namespace
