#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace perch::test {

// While it lives, keeps the messages logged under one category, as "category: message". One at
// a time.
class LogCapture {
public:
    explicit LogCapture(const char* category);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& lines() const;

private:
    QtMessageHandler mPrevious;
};

} // namespace perch::test
