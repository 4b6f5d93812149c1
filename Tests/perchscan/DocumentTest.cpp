// Documents written without a scanner: pages the JPEG encoder refuses, pages a full disk cuts short
// (a file size limit stands in for the disk), read back by qpdf, poppler and ImageMagick.
#include "PerchScan/document/Document.h"

#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

namespace perchscan::document {
namespace {

QString output(const QString& program, const QStringList& arguments, int* status = nullptr) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    if (status)
        *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

QImage greyPage(int width, int height) {
    QImage page(width, height, QImage::Format_Grayscale8);
    page.fill(200);
    return page;
}

// A page of noise, which no format compresses much.
QImage noisePage(int side) {
    QImage page(side, side, QImage::Format_Grayscale8);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            page.scanLine(y)[x] = static_cast<uchar>(QRandomGenerator::global()->bounded(256));
    return page;
}

// Writes past bytes fail with EFBIG in this process while it lives, as on a disk that is full.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &mBefore);
        rlimit limited = mBefore;
        limited.rlim_cur = static_cast<rlim_t>(bytes);
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &mBefore); }

private:
    rlimit mBefore{};
};

// The third page meets a full disk: it is taken back, the two before it make a whole document,
// and the error says why.
TEST(DocumentTest, APageTheDiskCannotHoldLeavesTheDocumentWholeWithThePagesBefore) {
    const struct {
        Format format;
        const char* pageCount;
    } cases[] = {{Format::Pdf, "qpdf"}, {Format::Tiff, "identify"}, {Format::Png, "files"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageCount);
        QTemporaryDir folder;
        const auto document = makeDocument(c.format, folder.path());
        ASSERT_TRUE(document->addPage(noisePage(200), 100));
        ASSERT_TRUE(document->addPage(noisePage(200), 100));
        const qint64 written = QFileInfo(document->files().last()).size();
        {
            // Room for a quarter of the page, which is four times the others.
            const FileSizeLimit full(written + written / 8);
            EXPECT_FALSE(document->addPage(noisePage(400), 100));
        }
        EXPECT_NE(document->error().indexOf(QStringLiteral("File too large")), -1)
            << document->error().toStdString();
        ASSERT_TRUE(document->finish()) << document->error().toStdString();
        EXPECT_EQ(document->pages(), 2);
        int status = 0;
        if (c.format == Format::Pdf) {
            const QString check = output(
                QStringLiteral("qpdf"), {QStringLiteral("--check"), document->files()[0]}, &status);
            EXPECT_EQ(status, 0) << check.toStdString();
            EXPECT_NE(output(QStringLiteral("pdfinfo"), {document->files()[0]})
                          .indexOf(QStringLiteral("Pages:           2")),
                      -1);
        } else if (c.format == Format::Tiff) {
            // identify complains on stderr of a directory chain that points past the end.
            const QString pages =
                output(QStringLiteral("identify"),
                       {QStringLiteral("-format"), QStringLiteral("%wx%h\n"), document->files()[0]},
                       &status);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(pages, QStringLiteral("200x200\n200x200\n"));
        } else {
            ASSERT_EQ(document->files().size(), 2);
            for (const QString& file : document->files())
                EXPECT_EQ(QImage(file).size(), QSize(200, 200)) << file.toStdString();
        }
    }
}

// Grey pixels in the image formats a page may come in: the colour space the PDF declares is the
// one of the JPEG it holds (readers may trust either); grey and indexed grey pages are grey,
// 24-bit and 32-bit pages colour.
TEST(DocumentTest, TheDeclaredColourSpaceIsTheJpegsOwn) {
    const struct {
        QImage::Format format;
        const char* declared;
        const char* stored;
    } cases[] = {{QImage::Format_Grayscale8, " gray ", "Gray"},
                 {QImage::Format_Indexed8, " gray ", "Gray"},
                 {QImage::Format_RGB888, " rgb ", "sRGB"},
                 {QImage::Format_RGB32, " rgb ", "sRGB"}};
    for (const auto& c : cases) {
        const QImage::Format format = c.format;
        SCOPED_TRACE(format);
        QTemporaryDir folder;
        const auto pdf = makeDocument(Format::Pdf, folder.path());
        ASSERT_TRUE(pdf->addPage(greyPage(72, 72).convertToFormat(format), 72));
        ASSERT_TRUE(pdf->finish()) << pdf->error().toStdString();
        const QString list =
            output(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf->files()[0]});
        EXPECT_NE(list.indexOf(QLatin1String(c.declared)), -1) << list.toStdString();
        const QString stored = folder.filePath(QStringLiteral("stored"));
        output(QStringLiteral("pdfimages"), {QStringLiteral("-j"), pdf->files()[0], stored});
        EXPECT_EQ(output(QStringLiteral("identify"),
                         {QStringLiteral("-format"), QStringLiteral("%[colorspace]"),
                          stored + QStringLiteral("-000.jpg")}),
                  QLatin1String(c.stored));
    }
}

// libjpeg takes no side over 65,500 pixels; such a page (a hand scanner's long strip) is refused
// with libjpeg's reason, and the pages before it make a sound PDF.
TEST(DocumentTest, APageTooLargeForJpegIsRefusedAndThePagesBeforeItKept) {
    QTemporaryDir folder;
    const auto pdf = makeDocument(Format::Pdf, folder.path());
    ASSERT_TRUE(pdf->addPage(greyPage(300, 400), 100));
    EXPECT_FALSE(pdf->addPage(greyPage(70000, 2), 100));
    EXPECT_NE(pdf->error().indexOf(QStringLiteral("JPEG")), -1) << pdf->error().toStdString();
    ASSERT_TRUE(pdf->finish()) << pdf->error().toStdString();
    ASSERT_EQ(pdf->files().size(), 1);
    int status = 0;
    const QString check =
        output(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf->files()[0]}, &status);
    EXPECT_EQ(status, 0) << check.toStdString();
    EXPECT_NE(output(QStringLiteral("pdfinfo"), {pdf->files()[0]})
                  .indexOf(QStringLiteral("Pages:           1")),
              -1);
}

} // namespace
} // namespace perchscan::document
