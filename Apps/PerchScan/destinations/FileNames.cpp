/*
 * Builds final file names from a pattern and moves finished files to them. publish() tries
 * counters from 1 up, asks nameFor() for each file's name, and moves the files once all names of a
 * counter look free. That look is only a first filter: the move itself settles whether a name is
 * taken.
 */
#include "PerchScan/destinations/FileNames.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>

namespace perchscan::destinations {
namespace {

// Renames from to to, refusing when to exists; false with errno set.
bool moveWithoutReplacing(const QString& from, const QString& to) {
    // The kernel tests and renames in one step, so a file created after the exists() check is not
    // overwritten. A rename cannot cross file systems, so the temporaries must lie on the folder's
    // own.
    return ::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                       QFile::encodeName(to).constData(), RENAME_NOREPLACE) == 0;
}

// Pattern "Bill" with counter 2, index 0 of 3 files and extension "pdf" grows to "Bill 2", "Bill
// 2-001" and then "Bill 2-001.pdf".
QString nameFor(const QString& pattern, const QDateTime& when, int counter, int pageIndex,
                int pageCount, const QString& extension) {
    QString name = expandPattern(pattern, when, counter);
    if (!pattern.contains(QLatin1String("{n}")) && counter > 1)
        name += u' ' + QString::number(counter);
    if (pageCount > 1)
        name += QStringLiteral("-%1").arg(pageIndex + 1, 3, 10, QLatin1Char('0'));
    return name + u'.' + extension;
}

} // namespace

QString expandPattern(const QString& pattern, const QDateTime& when, int counter) {
    QString name = pattern;
    name.replace(QLatin1String("{date}"), when.toString(QStringLiteral("yyyy-MM-dd")));
    name.replace(QLatin1String("{time}"), when.toString(QStringLiteral("HH.mm.ss")));
    name.replace(QLatin1String("{n}"), QStringLiteral("%1").arg(counter, 3, 10, QLatin1Char('0')));
    // Done after the placeholders are filled in, so the whole name stays a single path component.
    name.replace(u'/', u'-');
    name.replace(QChar(0), u'-');
    return name.trimmed().isEmpty() ? QStringLiteral("Scan") : name;
}

QStringList publish(const QStringList& temporaries, const QString& folder, const QString& pattern,
                    const QString& extension, const QDateTime& when, QString* error) {
    QStringList published;
    // An empty list skips the loop and gives an empty result without an error.
    for (int counter = 1; counter < 100000 && published.size() < temporaries.size(); ++counter) {
        // Every name of this counter must be free, so that the pages of one document share it.
        bool free = true;
        for (int i = 0; i < temporaries.size() && free; ++i)
            free = !QFile::exists(
                folder + u'/' + nameFor(pattern, when, counter, i, temporaries.size(), extension));
        if (!free)
            continue;
        // Files already moved are no longer at their temporary paths, so a later counter goes on
        // with the first one left.
        for (int i = static_cast<int>(published.size()); i < temporaries.size(); ++i) {
            const QString target =
                folder + u'/' + nameFor(pattern, when, counter, i, temporaries.size(), extension);
            if (moveWithoutReplacing(temporaries.at(i), target)) {
                published << target;
                continue;
            }
            if (errno == EEXIST)
                break; // taken meanwhile: the next counter
            if (error)
                *error = QStringLiteral("cannot move the document to %1: %2")
                             .arg(target, QString::fromLocal8Bit(std::strerror(errno)));
            return published;
        }
    }
    // Other failures have returned above, so files left over here mean that the counters ran out.
    if (published.size() < temporaries.size() && error && error->isEmpty())
        *error = QStringLiteral("no free file name in %1").arg(folder);
    return published;
}

} // namespace perchscan::destinations
