// One scan as PerchScan's worker does it (the scanner's pages straight into the document), for
// the benchmark that measures it as a process of its own: perchscan-scan-once DEVICE PAGES
// FOLDER scans at most PAGES pages from DEVICE's feeder, 300 dpi colour A4, into a PDF in FOLDER,
// and prints the PDF's path.
#include "PerchScan/document/Document.h"
#include "PerchScan/scanner/ScanRun.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const int limit = QString::fromLocal8Bit(argv[2]).toInt();
    auto document =
        perchscan::document::makeDocument(perchscan::Format::Pdf, QString::fromLocal8Bit(argv[3]));
    perchscan::ScanSettings settings{QString::fromLocal8Bit(argv[1]), perchscan::Source::Feeder,
                                     perchscan::ColourMode::Colour, 300, perchscan::PageSize::A4};
    perchscan::scanner::ScanRun scan(settings.device, settings,
                                     [&](const QImage& page, double dotsPerInch) {
                                         return document->addPage(page, dotsPerInch) &&
                                                document->pages() < limit;
                                     },
                                     {});
    const perchscan::scanner::ScanOutcome outcome = scan.run();
    if (document->pages() == 0 || !document->finish()) {
        std::fprintf(stderr, "perchscan-scan-once: %s %s\n", qPrintable(outcome.problem),
                     qPrintable(document->error()));
        return 1;
    }
    std::printf("%s\n", qPrintable(document->files().first()));
    return 0;
}
