/*
 * Holds a caller back by running a nested event loop until a single-shot timer fires. The delay
 * may change during the wait: setDelayMs stores it and emits delayChanged, on which the wait sets
 * its timer anew.
 */
#include "DataReplyDelay.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>

DataReplyDelay::DataReplyDelay(int delayMs, QObject* parent)
    : QObject(parent), mDelayMs(std::max(delayMs, kNever)) {}

int DataReplyDelay::delayFromEnvironment() {
    const QByteArray text = qgetenv("PERCH_SCAN_DATA_DELAY_MS");
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int delayMs = text.toInt(&ok);
    if (!ok) {
        std::fprintf(stderr, "PerchScan: PERCH_SCAN_DATA_DELAY_MS is not a whole number: %s\n",
                     text.constData());
        return 0;
    }
    return delayMs;
}

void DataReplyDelay::setDelayMs(int delayMs) {
    // -5 becomes -1, so waitUntilDue need only compare with kNever.
    mDelayMs = std::max(delayMs, kNever);
    emit delayChanged();
}

void DataReplyDelay::waitUntilDue() {
    if (mDelayMs == 0)
        return;
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer due;
    due.setSingleShot(true);
    due.setTimerType(Qt::PreciseTimer); // never before the delay has passed
    connect(&due, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Time already waited counts: 2000 ms into a wait, a new delay of 3000 leaves 1000, and one of
    // 1000 gives 0, which ends the wait at once.
    const auto schedule = [&] {
        if (mDelayMs == kNever)
            due.stop();
        else
            due.start(static_cast<int>(std::max<qint64>(0, mDelayMs - waited.elapsed())));
    };
    connect(this, &DataReplyDelay::delayChanged, &loop, schedule);
    schedule();
    // A quit of the program ends this loop too.
    loop.exec();
}
