/*
 * Swaps Qt's process-wide message handler for one that fills file-level variables, and puts the
 * previous one back on destruction.
 */
#include "LogCapture.h"

namespace perch::test {

namespace {

QByteArray sCategory;
QStringList sLines;

} // namespace

LogCapture::LogCapture(const char* category) {
    sCategory = category;
    sLines.clear();
    // A handler is a plain function pointer and cannot capture, hence the statics; messages of
    // other categories are dropped, not passed to mPrevious.
    mPrevious = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context,
                                          const QString& message) {
        if (context.category && sCategory == context.category)
            sLines.append(QString::fromLatin1(context.category) + QStringLiteral(": ") + message);
    });
}

LogCapture::~LogCapture() { qInstallMessageHandler(mPrevious); }

const QStringList& LogCapture::lines() const { return sLines; }

} // namespace perch::test
