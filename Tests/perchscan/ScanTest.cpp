// A job's run over the real libsane: SANE's own test backend (through libsane's dll backend and
// a private SANE_CONFIG_DIR) and the project's test backend for faults. The documents are read
// back with poppler's pdfinfo and pdfimages, qpdf's structural check and ImageMagick's identify.
#include "PerchScan/app/JobRun.h"
#include "SaneTestBackend.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QSizeF>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace perchscan::app {
namespace {

using ::testing::HasSubstr;

// libsane reads dll.conf once a process: both backends are set up before the first scan.
perch::test::SaneTestBackend& backend() {
    static perch::test::SaneTestBackend* backend = [] {
        auto* made = new perch::test::SaneTestBackend;
        made->setBackends({QStringLiteral("test"), QStringLiteral("perchtest")});
        // Room for A4 and Letter, and a picture with colours in it.
        made->setConfiguration(QStringLiteral("test.conf"),
                               "number_of_devices 1\ngeometry_max 300.0\n"
                               "test-picture \"Color pattern\"\n");
        return made;
    }();
    return *backend;
}

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The page size pdfinfo gives, in points ("595.276 x 841.89 pts (A4)" with -box off: rounded
// to whole points).
QSizeF pdfPageSize(const QString& file);

// "Pages", "Page size" and the like from pdfinfo.
QString pdfInfo(const QString& file, const QString& key) {
    for (const QString& line : run(QStringLiteral("pdfinfo"), {file}).split(u'\n'))
        if (line.startsWith(key + u':'))
            return line.mid(key.size() + 1).trimmed();
    return {};
}

QSizeF pdfPageSize(const QString& file) {
    const QStringList words = pdfInfo(file, QStringLiteral("Page size")).split(u' ');
    return words.size() >= 3 ? QSizeF(words.at(0).toDouble(), words.at(2).toDouble()) : QSizeF();
}

// Whether two sizes in points are the same within a point (pdfinfo rounds).
bool samePageSize(const QSizeF& a, const QSizeF& b) {
    return std::abs(a.width() - b.width()) <= 1.0 && std::abs(a.height() - b.height()) <= 1.0;
}

// The rows of pdfimages -list, each split into its columns.
std::vector<QStringList> pdfImages(const QString& file) {
    std::vector<QStringList> rows;
    const QStringList lines = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file})
                                  .split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 2; i < lines.size(); ++i)
        rows.push_back(lines.at(i).split(u' ', Qt::SkipEmptyParts));
    return rows;
}

// What qpdf --check finds wrong in file's structure (its objects, cross-reference table and
// streams); empty when nothing.
QString structuralFaults(const QString& file) {
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
    if (!qpdf.waitForFinished(60000))
        return QStringLiteral("qpdf did not end");
    if (qpdf.exitStatus() == QProcess::NormalExit && qpdf.exitCode() == 0)
        return {};
    return QString::fromUtf8(qpdf.readAllStandardOutput() + qpdf.readAllStandardError());
}

// Width, height and dots per inch of each image in file, from ImageMagick's identify.
QStringList identify(const QString& file) {
    QStringList images;
    const QString text = run(QStringLiteral("identify"),
                             {QStringLiteral("-units"), QStringLiteral("PixelsPerInch"),
                              QStringLiteral("-format"), QStringLiteral("%w %h %x\n"), file});
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        QStringList words = line.split(u' ');
        if (words.size() == 3)
            words[2] = QString::number(std::lround(words[2].toDouble()));
        images << words.join(u' ');
    }
    return images;
}

class ScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend();
        ASSERT_TRUE(folder.isValid());
    }

    Job job(const QString& device, Source source, ColourMode mode, int resolution,
            PageSize size = PageSize::A4, Format format = Format::Pdf) {
        Job made{1, QStringLiteral("Test"), {}, {}, {}};
        made.scan = {device, source, mode, resolution, size};
        made.destination.folder = folder.path();
        made.destination.format = format;
        made.destination.fileName = QStringLiteral("Scan {n}");
        return made;
    }

    JobResult runJob(const Job& j) {
        JobRun run(j);
        std::optional<JobResult> result;
        QObject::connect(&run, &JobRun::finished, [&](const JobResult& r) { result = r; });
        run.start();
        EXPECT_TRUE(perch::test::waitFor([&] { return result.has_value(); }, 120000));
        return result.value_or(JobResult{});
    }

    QStringList leftovers() const {
        return QDir(folder.path())
            .entryList(QDir::Files | QDir::Hidden)
            .filter(QStringLiteral(".partial"));
    }

    QTemporaryDir folder;
};

TEST_F(ScanTest, FeederPagesAllGoIntoOnePdfAtTheirTrueSizeAndResolution) {
    const JobResult result =
        runJob(job(QStringLiteral("test:0"), Source::Feeder, ColourMode::Colour, 300));
    EXPECT_TRUE(result.problem.isEmpty()) << result.problem.toStdString();
    ASSERT_EQ(result.files.size(), 1);
    const QString pdf = result.files.first();
    EXPECT_EQ(pdf, folder.filePath(QStringLiteral("Scan 001.pdf")));
    EXPECT_EQ(result.pages, 10); // the test backend's feeder holds 10
    EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("10"));
    EXPECT_EQ(structuralFaults(pdf), QString());
    EXPECT_TRUE(samePageSize(pdfPageSize(pdf), QSizeF(595.3, 841.9))); // A4
    const auto images = pdfImages(pdf);
    ASSERT_EQ(images.size(), 10u);
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi ...
    for (const QStringList& image : images) {
        ASSERT_GE(image.size(), 14);
        EXPECT_EQ(image.at(5), QStringLiteral("rgb"));
        EXPECT_EQ(image.at(8), QStringLiteral("jpeg"));
        EXPECT_EQ(image.at(12), QStringLiteral("300"));
        EXPECT_EQ(image.at(3), QStringLiteral("2480"));
    }
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ScanTest, ModesAndPaperSizesReachTheDocument) {
    const struct {
        ColourMode mode;
        PageSize size;
        int resolution;
        const char* colour;
        const char* encoding;
        const char* bitsPerComponent;
        QSizeF pageSize;
    } cases[] = {
        // Grey pages are grey JPEG; black and white stays one bit a pixel, deflated. The test
        // backend rounds the area to whole millimetres: Letter is scanned as 216 x 279 mm.
        {ColourMode::Grey, PageSize::Letter, 150, "gray", "jpeg", "8", {612, 790.6}},
        {ColourMode::BlackAndWhite, PageSize::A4, 200, "gray", "image", "1", {595.3, 841.9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour + std::string(" ") + c.bitsPerComponent);
        const JobResult result =
            runJob(job(QStringLiteral("test:0"), Source::Flatbed, c.mode, c.resolution, c.size));
        ASSERT_EQ(result.files.size(), 1) << result.problem.toStdString();
        EXPECT_EQ(pdfInfo(result.files.first(), QStringLiteral("Pages")), QStringLiteral("1"));
        EXPECT_TRUE(samePageSize(pdfPageSize(result.files.first()), c.pageSize))
            << pdfInfo(result.files.first(), QStringLiteral("Page size")).toStdString();
        const auto images = pdfImages(result.files.first());
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(structuralFaults(result.files.first()), QString());
        EXPECT_EQ(images[0].at(5), QLatin1String(c.colour)) << images[0].join(u' ').toStdString();
        EXPECT_EQ(images[0].at(8), QLatin1String(c.encoding));
        EXPECT_EQ(images[0].at(7), QLatin1String(c.bitsPerComponent));
        EXPECT_EQ(images[0].at(12), QString::number(c.resolution));
    }
}

// The project's backend scans a ramp from black (left) to white (right); made black and white,
// its left half is black and its right half white, in the PDF as drawn by poppler and in the TIFF.
TEST_F(ScanTest, BlackAndWhitePagesStayBlackWhereTheScanIsDark) {
    backend().setDevices("device f\npages 1\n");
    for (const Format format : {Format::Pdf, Format::Tiff}) {
        const JobResult result = runJob(job(QStringLiteral("perchtest:f"), Source::Flatbed,
                                            ColourMode::BlackAndWhite, 64, PageSize::A4, format));
        ASSERT_EQ(result.files.size(), 1) << result.problem.toStdString();
        QString picture = result.files.first();
        if (format == Format::Pdf) {
            run(QStringLiteral("pdftoppm"),
                {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("64"),
                 QStringLiteral("-singlefile"), picture, folder.filePath(QStringLiteral("drawn"))});
            picture = folder.filePath(QStringLiteral("drawn.png"));
        } else {
            run(QStringLiteral("convert"), {picture, folder.filePath(QStringLiteral("drawn.png"))});
            picture = folder.filePath(QStringLiteral("drawn.png"));
        }
        const QImage drawn(picture);
        ASSERT_EQ(drawn.size(), QSize(64, 64)) << picture.toStdString();
        EXPECT_LT(qGray(drawn.pixel(8, 32)), 64);
        EXPECT_GT(qGray(drawn.pixel(56, 32)), 192);
        QFile::remove(picture);
    }
}

TEST_F(ScanTest, ImageFormatsKeepEveryPageWithItsResolution) {
    backend().setDevices("device f\npages 3\n");
    const JobResult png = runJob(job(QStringLiteral("perchtest:f"), Source::Feeder,
                                     ColourMode::Grey, 100, PageSize::A4, Format::Png));
    EXPECT_EQ(png.files,
              (QStringList{folder.filePath("Scan 001-001.png"), folder.filePath("Scan 001-002.png"),
                           folder.filePath("Scan 001-003.png")}));
    const JobResult tiff = runJob(job(QStringLiteral("perchtest:f"), Source::Feeder,
                                      ColourMode::Grey, 100, PageSize::A4, Format::Tiff));
    ASSERT_EQ(tiff.files.size(), 1);
    EXPECT_EQ(identify(tiff.files.first()), QStringList(3, QStringLiteral("64 64 100")));
    EXPECT_EQ(identify(png.files.first()), QStringList{QStringLiteral("64 64 100")});
}

TEST_F(ScanTest, AnExistingFileIsNeverReplaced) {
    QFile existing(folder.filePath(QStringLiteral("Scan 001.pdf")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();
    backend().setDevices("device f\npages 1\n");
    const JobResult result =
        runJob(job(QStringLiteral("perchtest:f"), Source::Flatbed, ColourMode::Grey, 100));
    EXPECT_EQ(result.files, QStringList{folder.filePath(QStringLiteral("Scan 002.pdf"))});
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "mine");
}

TEST_F(ScanTest, FaultMidScanKeepsThePagesBeforeIt) {
    const struct {
        const char* status;
        const char* says;
    } cases[] = {
        {"io-error", "stopped answering"}, {"jammed", "jammed"}, {"cover-open", "cover is open"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        backend().setDevices(QByteArray("device f\npages 5\nfail-page 3 ") + c.status + "\n");
        const JobResult result =
            runJob(job(QStringLiteral("perchtest:f"), Source::Feeder, ColourMode::Grey, 100));
        EXPECT_THAT(result.problem.toStdString(), HasSubstr(c.says));
        EXPECT_EQ(result.pages, 2);
        ASSERT_EQ(result.files.size(), 1);
        EXPECT_EQ(pdfInfo(result.files.first(), QStringLiteral("Pages")), QStringLiteral("2"));
        EXPECT_TRUE(leftovers().isEmpty());
    }
}

TEST_F(ScanTest, BusyOrMissingDeviceSaysSoAndLeavesNoFile) {
    backend().setDevices("device f\npages 1\nbusy\n");
    const JobResult busy =
        runJob(job(QStringLiteral("perchtest:f"), Source::Flatbed, ColourMode::Grey, 100));
    EXPECT_THAT(busy.problem.toStdString(), HasSubstr("busy"));
    const JobResult missing =
        runJob(job(QStringLiteral("perchtest:gone"), Source::Flatbed, ColourMode::Grey, 100));
    EXPECT_THAT(missing.problem.toStdString(), HasSubstr("cannot be opened"));
    for (const JobResult& r : {busy, missing})
        EXPECT_TRUE(r.files.isEmpty());
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ScanTest, FeederOrDuplexAskedOfADeviceWithoutOneIsRefused) {
    backend().setDevices("device n\noption scan bool\ndevice f\npages 2\n");
    const struct {
        const char* device;
        Source source;
        const char* says;
    } cases[] = {{"perchtest:n", Source::Feeder, "no document feeder"},
                 {"perchtest:f", Source::Duplex, "no duplex feeder"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const JobResult result =
            runJob(job(QString::fromLatin1(c.device), c.source, ColourMode::Grey, 100));
        EXPECT_THAT(result.problem.toStdString(), HasSubstr(c.says));
        EXPECT_TRUE(result.files.isEmpty());
        EXPECT_TRUE(leftovers().isEmpty());
    }
}

// A duplex feeder gives both sides of each sheet, all in one document.
TEST_F(ScanTest, DuplexReadsBothSidesOfEverySheet) {
    backend().setDevices("device d\npages 3\nduplex\n");
    const JobResult result =
        runJob(job(QStringLiteral("perchtest:d"), Source::Duplex, ColourMode::Grey, 100));
    EXPECT_TRUE(result.problem.isEmpty()) << result.problem.toStdString();
    ASSERT_EQ(result.files.size(), 1);
    EXPECT_EQ(pdfInfo(result.files.first(), QStringLiteral("Pages")), QStringLiteral("6"));
    EXPECT_EQ(result.pages, 6);
}

TEST_F(ScanTest, UnwritableFolderSendsThePagesToTheRescueFolder) {
    backend().setDevices("device f\npages 2\n");
    Job j = job(QStringLiteral("perchtest:f"), Source::Feeder, ColourMode::Grey, 100);
    QFile plain(folder.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    j.destination.folder = plain.fileName();
    const JobResult result = runJob(j);
    EXPECT_THAT(result.folderProblem.toStdString(), HasSubstr("not a folder"));
    ASSERT_EQ(result.files.size(), 1);
    EXPECT_EQ(QFileInfo(result.files.first()).path(),
              perch::test::homeDir() + QStringLiteral("/Documents/PerchScan rescued scans"));
    EXPECT_EQ(pdfInfo(result.files.first(), QStringLiteral("Pages")), QStringLiteral("2"));
}

TEST_F(ScanTest, CancelKeepsThePagesScannedSoFar) {
    // Two pages come; the third hangs until the user cancels and the backend lets go.
    backend().setDevices("device f\npages 5\nhang-scan 3\n");
    JobRun run(job(QStringLiteral("perchtest:f"), Source::Feeder, ColourMode::Grey, 100));
    std::optional<JobResult> result;
    QObject::connect(&run, &JobRun::finished, [&](const JobResult& r) { result = r; });
    int reading = 0;
    QObject::connect(&run, &JobRun::progress, [&](int page, int) { reading = page; });
    run.start();
    ASSERT_TRUE(perch::test::waitFor([&] { return reading == 3; }, 30000));
    run.cancel();
    backend().setDevices("device f\npages 5\n");
    ASSERT_TRUE(perch::test::waitFor([&] { return result.has_value(); }, 30000));
    EXPECT_TRUE(result->cancelled);
    EXPECT_EQ(result->pages, 2);
    ASSERT_EQ(result->files.size(), 1);
    EXPECT_EQ(pdfInfo(result->files.first(), QStringLiteral("Pages")), QStringLiteral("2"));
    EXPECT_TRUE(leftovers().isEmpty());
}

// A backend that does not hear the cancel and holds its page: the run gives up on it and keeps the
// pages so far while the backend still hangs. The page it hands over once it lets go is dropped,
// and the document stays as it was.
TEST_F(ScanTest, CancelWhileTheBackendHangsKeepsThePagesWithoutWaitingForIt) {
    backend().setDevices("device f\npages 5\nhang-scan 3\ndeaf-to-cancel\n");
    JobRun run(job(QStringLiteral("perchtest:f"), Source::Feeder, ColourMode::Grey, 100),
               std::chrono::milliseconds(500));
    std::vector<JobResult> results;
    QObject::connect(&run, &JobRun::finished, [&](const JobResult& r) { results.push_back(r); });
    int reading = 0;
    QObject::connect(&run, &JobRun::progress, [&](int page, int) { reading = page; });
    run.start();
    ASSERT_TRUE(perch::test::waitFor([&] { return reading == 3; }, 30000));
    run.cancel();
    ASSERT_TRUE(perch::test::waitFor([&] { return !results.empty(); }, 30000));
    const JobResult& result = results.front();
    EXPECT_TRUE(result.cancelled);
    EXPECT_THAT(result.problem.toStdString(), HasSubstr("did not answer"));
    EXPECT_EQ(result.pages, 2);
    ASSERT_EQ(result.files.size(), 1);
    EXPECT_EQ(pdfInfo(result.files.first(), QStringLiteral("Pages")), QStringLiteral("2"));
    EXPECT_TRUE(leftovers().isEmpty());
    QFile pdf(result.files.first());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray written = pdf.readAll();
    pdf.close();

    // The backend lets go: page 3 comes whole and the device is closed, after which the worker
    // has nothing left to do with the document.
    const auto closed = [] { return backend().log().filter(QStringLiteral("close f")).size(); };
    const qsizetype closedBefore = closed();
    backend().setDevices("device f\npages 5\ndeaf-to-cancel\n");
    ASSERT_TRUE(perch::test::waitFor([&] { return closed() > closedBefore; }, 30000));
    EXPECT_FALSE(perch::test::waitFor([&] { return results.size() > 1; }, 1000));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdf.readAll(), written);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(result.files.first()).fileName()});
}

} // namespace
} // namespace perchscan::app
