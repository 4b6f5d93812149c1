/*
 * Turns scanned images into one print job. begin() picks the printer, the first addPage() starts
 * the painter on it and later ones ask for a new sheet, and finish() ends the painter, which
 * closes the job. The calls must come in that order, because addPage() uses the printer begin()
 * made.
 */
#include "PerchScan/destinations/PagePrinter.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace perchscan::destinations {

PagePrinter::PagePrinter() = default;

PagePrinter::~PagePrinter() {
    // Reached with an active painter when finish() was not called; it must end while mPrinter
    // still exists.
    if (mPainter.isActive())
        mPainter.end();
}

bool PagePrinter::begin(const QString& printerName, QString* problem) {
    const QPrinterInfo info = printerName.isEmpty() ? QPrinterInfo::defaultPrinter()
                                                    : QPrinterInfo::printerInfo(printerName);
    if (info.isNull()) {
        *problem = printerName.isEmpty()
                       ? QStringLiteral("there is no printer")
                       : QStringLiteral("the printer %1 is not there").arg(printerName);
        return false;
    }
    mPrinter = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    mPrinter->setDocName(QStringLiteral("PerchScan"));
    return true;
}

bool PagePrinter::addPage(const QImage& page, double dotsPerInch, QString* problem) {
    // mPages grows only after a page is drawn, so a failed start is tried again by the next call.
    if (mPages == 0 ? !mPainter.begin(mPrinter.get()) : !mPrinter->newPage()) {
        *problem =
            QStringLiteral("the printer %1 does not take the job").arg(mPrinter->printerName());
        return false;
    }
    const QRectF paper = mPrinter->pageLayout().paintRectPixels(mPrinter->resolution());
    // Printer dots for each scanned pixel: a 300 dpi scan on a 600 dpi printer gives 2, so 2480
    // pixels cover 4960 dots.
    const double scale = mPrinter->resolution() / dotsPerInch;
    QSizeF size(page.width() * scale, page.height() * scale);
    if (size.width() > paper.width() || size.height() > paper.height())
        size.scale(paper.size(), Qt::KeepAspectRatio);
    mPainter.drawImage(QRectF(QPointF(0, 0), size), page);
    ++mPages;
    return true;
}

bool PagePrinter::finish(QString* problem) {
    // Also false when no page was added, as the painter never started.
    const bool ended = mPainter.isActive() && mPainter.end();
    if (!ended)
        *problem = QStringLiteral("the printer %1 did not take the job")
                       .arg(mPrinter ? mPrinter->printerName() : QString());
    return ended;
}

} // namespace perchscan::destinations
