// Reading images from files that other programs control: what decodes, and every kind of bad
// input with a null image, promptly.
#include "platform/workspace/ImageFile.h"
#include "DesktopFixture.h"

#include "ChildProcess.h"
#include "OpenFolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using perch::readImageFile;
using perch::test::DesktopFixture;

class ImageFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    QTemporaryDir dir;
};

TEST_F(ImageFileTest, DecodesImagesOfEveryPlugInFormat) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QSize size;
    };
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImage image(24, 12, QImage::Format_RGB32);
        image.fill(Qt::green);
        QImageWriter(&buffer, "jpeg").write(image);
    }
    const Case cases[] = {
        {"png", DesktopFixture::solidPng(Qt::red, 20), QSize(20, 20)},
        {"svg", DesktopFixture::solidSvg(Qt::blue, 16), QSize(16, 16)},
        {"jpeg, named .png", jpeg, QSize(24, 12)},
        {"svg with references inside itself",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
         "width=\"8\" height=\"8\"><defs><rect id=\"r\" width=\"8\" height=\"8\"/></defs>"
         "<use xlink:href=\"#r\"/></svg>",
         QSize(8, 8)},
        {"header rewritten, 1x1", DesktopFixture::pngDeclaring(1, 1), QSize(1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DesktopFixture::writeFile(path("image.png"), c.bytes));
        EXPECT_EQ(readImageFile(path("image.png")).size(), c.size);
    }
}

TEST_F(ImageFileTest, BadInputGivesANullImage) {
    ASSERT_EQ(mkfifo(path("fifo").toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(path("folder")));
    ASSERT_TRUE(QFile::link(path("absent"), path("dangling")));
    ASSERT_TRUE(QFile::link(path("loop"), path("loop")));
    ASSERT_TRUE(DesktopFixture::writeFile(path("empty.png"), {}));
    ASSERT_TRUE(DesktopFixture::writeFile(path("text.png"), "not an image at all\n"));
    ASSERT_TRUE(
        DesktopFixture::writeFile(path("bomb.png"), DesktopFixture::pngDeclaring(100000, 100000)));
    // Just past the limit: 4097 x 4096 pixels of four bytes is more than 64 MiB.
    ASSERT_TRUE(
        DesktopFixture::writeFile(path("over.png"), DesktopFixture::pngDeclaring(4097, 4096)));
    ASSERT_TRUE(DesktopFixture::writeFile(
        path("bomb.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000\" "
                          "height=\"100000\"><rect width=\"100\" height=\"100\"/></svg>"));
    // An SVG that points its image at the fifo: the SVG plug-in would open it and block.
    ASSERT_TRUE(DesktopFixture::writeFile(
        path("external.svg"),
        QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                       "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"16\" height=\"16\">"
                       "<image width=\"16\" height=\"16\" xlink:href=\"%1\"/></svg>")
            .arg(path("fifo"))
            .toUtf8()));
    // Larger than any image file read: refused before a byte is read.
    {
        QFile big(path("big.png"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(perch::kMaxImageFileBytes + 1));
    }

    for (const QString& name :
         {QStringLiteral("fifo"), QStringLiteral("folder"), QStringLiteral("dangling"),
          QStringLiteral("loop"), QStringLiteral("absent"), QStringLiteral("empty.png"),
          QStringLiteral("text.png"), QStringLiteral("bomb.png"), QStringLiteral("over.png"),
          QStringLiteral("bomb.svg"), QStringLiteral("external.svg"), QStringLiteral("big.png")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(readImageFile(path(name)).isNull());
    }
    EXPECT_TRUE(readImageFile(QStringLiteral("/dev/zero")).isNull());
    EXPECT_TRUE(readImageFile(QString()).isNull());
}

// A file its reader may not open. Root opens any file whatever its mode, so as root the read is
// made by a copy of workspace-probe running as the unprivileged user 65534 (setpriv), the copy
// and the file in a folder that user may enter.
TEST_F(ImageFileTest, UnreadableFileGivesANullImage) {
    const perch::test::OpenFolder shared;
    ASSERT_FALSE(shared.path().empty());
    const QString file = QString::fromStdString((shared.path() / "secret.png").string());
    ASSERT_TRUE(DesktopFixture::writeFile(file, DesktopFixture::solidPng(Qt::red)));
    ASSERT_TRUE(QFile::setPermissions(file, {}));
    if (geteuid() != 0) {
        EXPECT_TRUE(readImageFile(file).isNull());
        return;
    }
    const QString probe = QString::fromStdString(shared.copyProgram(WORKSPACE_PROBE).string());
    ASSERT_FALSE(probe.isEmpty());
    // The probe reads the same file as the same user once, to show that it is the mode that
    // stops the unprivileged read.
    const auto asRoot = perch::test::runToEnd(probe, {QStringLiteral("image:") + file});
    ASSERT_TRUE(asRoot.finished);
    EXPECT_EQ(asRoot.out, QStringLiteral("16x16 #ff0000\n"));
    const auto asNobody = perch::test::runToEnd(
        QStringLiteral("setpriv"),
        {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
         QStringLiteral("--clear-groups"), probe, QStringLiteral("image:") + file});
    ASSERT_TRUE(asNobody.finished) << asNobody.err.toStdString();
    EXPECT_EQ(asNobody.exitCode, 0) << asNobody.err.toStdString();
    EXPECT_EQ(asNobody.out, QStringLiteral("null\n"));
}

} // namespace
