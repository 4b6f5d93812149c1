#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Final names for a document's files, and moving the files there without ever replacing a file.
namespace perchscan::destinations {

// The pattern with {date} (2026-05-01), {time} (14.03.22) and {n} (counter, 3 digits) replaced;
// characters a file name cannot hold ("/", a NUL) become "-".
QString expandPattern(const QString& pattern, const QDateTime& when, int counter);

// Moves each temporary file into folder under a name from pattern and extension: one file gets
// "<name>.<ext>", several get "<name>-001.<ext>", "<name>-002.<ext>", ... The counter ({n}, or a
// " 2", " 3", ... added to the name when the pattern has none) counts up until every name is
// free; a file that appears meanwhile is never replaced (the move itself refuses to replace).
// Answers the final paths; on failure, the reason in *error, and the files not moved stay where
// they were.
QStringList publish(const QStringList& temporaries, const QString& folder, const QString& pattern,
                    const QString& extension, const QDateTime& when, QString* error);

} // namespace perchscan::destinations
