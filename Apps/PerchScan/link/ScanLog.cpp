/*
 * Appends lines to a file that is opened anew for each one, so the object holds nothing but the
 * path and append can be const.
 */
#include "PerchScan/link/ScanLog.h"

#include <QFile>

#include <cstdio>
#include <utility>

ScanLog::ScanLog(QString path) : mPath(std::move(path)) {}

ScanLog ScanLog::fromEnvironment() { return ScanLog(qEnvironmentVariable("PERCH_SCAN_LOG")); }

void ScanLog::append(const QString& line, bool alsoToStandardError) const {
    if (alsoToStandardError)
        std::fprintf(stderr, "PerchScan: %s\n", qPrintable(line));
    if (mPath.isEmpty())
        return;
    QFile file(mPath);
    // The newline joins the text before writing, so both go out in the same unbuffered write.
    const QByteArray text = line.toUtf8() + '\n';
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered) ||
        file.write(text) != text.size()) {
        std::fprintf(stderr, "PerchScan: cannot write the log %s: %s\n", qPrintable(mPath),
                     qPrintable(file.errorString()));
    }
}
