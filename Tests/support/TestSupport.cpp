/*
 * Lets tests wait for asynchronous results by polling a condition while this thread's event loop
 * keeps turning.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

namespace perch::test {

QString homeDir() { return qEnvironmentVariable("HOME"); }

bool waitFor(const std::function<bool()>& predicate, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!predicate()) {
        // The predicate gets a last look, as it may have become true since the check above.
        if (deadline.hasExpired())
            return predicate();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qSleep(5);
    }
    return true;
}

} // namespace perch::test
