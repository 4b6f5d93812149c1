/*
 * Copies the format in one pass, looking one character ahead at each '%'.
 */
#include "platform/ui/TextFormat.h"

namespace perch {

QString formatWithString(const QString& format, const QString& text) {
    QString out;
    out.reserve(format.size() + text.size());
    bool filled = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        const QChar next = i + 1 < format.size() ? format.at(i + 1) : QChar();
        // Tested before the placeholder, so "%%s" gives a literal "%s".
        if (c == QLatin1Char('%') && next == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
        } else if (c == QLatin1Char('%') && !filled &&
                   (next == QLatin1Char('s') || next == QLatin1Char('@'))) {
            // The text is appended without being scanned. A second placeholder stays as written:
            // "%s %s" with "a" gives "a %s".
            out += text;
            filled = true;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace perch
