// Documents written without a scanner: pages the JPEG encoder refuses, read back by qpdf and
// poppler.
#include "PerchScan/document/Document.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
