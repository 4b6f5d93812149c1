#pragma once

#include <QString>

// The reference main application's account of what happens to it: one line per event, appended
// to the file that PERCH_SCAN_LOG names, so tests and the demo can watch it from outside. Each
// line is written with one append of its own, so a reader sees whole lines as soon as they occur.
class ScanLog {
public:
    // Logs to path; an empty path logs nothing.
    explicit ScanLog(QString path);
    // The log that PERCH_SCAN_LOG names.
    static ScanLog fromEnvironment();

    // Appends line and a newline; with alsoToStandardError, writes it to standard error too,
    // after the program's name. A file that cannot be written is reported on stderr and the
    // program goes on.
    void append(const QString& line, bool alsoToStandardError = false) const;

private:
    QString mPath;
};
