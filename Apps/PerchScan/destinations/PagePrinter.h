#pragma once

#include <QImage>
#include <QPainter>
#include <QString>

#include <memory>

class QPrinter;

namespace perchscan::destinations {

// Prints pages as they come on one of the desktop's printers (Qt print support, CUPS), each page
// at its scanned size, fitted to the paper when larger. Used on one thread at a time.
class PagePrinter {
public:
    PagePrinter();
    ~PagePrinter();

    // Takes the printer named printerName (empty: the default printer); false, with the reason
    // in *problem, when there is no such printer.
    bool begin(const QString& printerName, QString* problem);
    // False, with the reason in *problem, when the page could not be printed.
    bool addPage(const QImage& page, double dotsPerInch, QString* problem);
    // Sends the job; false, with the reason, when the printer refused it.
    bool finish(QString* problem);

private:
    std::unique_ptr<QPrinter> mPrinter;
    QPainter mPainter;
    int mPages = 0;
};

} // namespace perchscan::destinations
