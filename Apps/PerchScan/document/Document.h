#pragma once

#include "PerchScan/jobs/Job.h"

#include <QFileDevice>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

// A document written page by page as the pages come, into temporary files in one folder; each
// page is written and let go, so memory does not grow with the number of pages. Used on one
// thread at a time (the scan's worker thread).
namespace perchscan::document {

class Document {
public:
    virtual ~Document();

    // Writes page, scanned at dotsPerInch, at its true physical size; false when it cannot (see
    // error()). A page that cannot be written (a full disk, a file too large) is taken back
    // whole: the pages before it stay, and finish() completes the document with them.
    virtual bool addPage(const QImage& page, double dotsPerInch) = 0;
    // Completes the files; false when they could not be completed (they are then removed).
    virtual bool finish() = 0;

    int pages() const { return mPages; }
    // The complete temporary files, in order: one for a PDF or a TIFF, one a page for PNG and
    // JPEG. Valid after a finish() that answered true.
    const QStringList& files() const { return mFiles; }
    const QString& error() const { return mError; }
    // The extension the files take, without the dot ("pdf").
    virtual QString extension() const = 0;

    // Removes the temporary files written so far.
    void discard();

protected:
    // A temporary file in mFolder for the next file of the document.
    QString newTemporary();
    // Why the storage refused a write to file just now (a full disk, a file too large, an I/O
    // error: the system's reason, which Qt does not keep for a write cut short); empty when it
    // did not.
    static QString writeFault(const QFileDevice& file);

    QString mFolder;
    QStringList mFiles;
    QString mError;
    int mPages = 0;
};

// A document of the given format writing its temporary files in folder (made when missing).
std::unique_ptr<Document> makeDocument(Format format, const QString& folder);

// The suffix of PerchScan's temporary files: ".partial".
inline constexpr char kTemporarySuffix[] = ".partial";

} // namespace perchscan::document
