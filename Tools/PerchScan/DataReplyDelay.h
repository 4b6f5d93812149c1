#pragma once

#include <QObject>

// How long PerchScan keeps the agent waiting for its answer to 'Data', so that tests can play a
// slow main application or one that never answers. While it waits, the event loop runs: the
// control interface still takes calls (one may change the delay), events that arrive wait their
// turn, and a quit ends the wait.
class DataReplyDelay : public QObject {
    Q_OBJECT

public:
    // A delay that never comes due; any negative delay counts as this.
    static constexpr int kNever = -1;

    explicit DataReplyDelay(int delayMs, QObject* parent = nullptr);
    // The delay that PERCH_SCAN_DATA_DELAY_MS gives, in milliseconds; 0 when unset or unreadable.
    static int delayFromEnvironment();

    int delayMs() const { return mDelayMs; }
    // Takes effect at once, also for a wait under way: it then ends once the new delay has passed
    // since the wait began.
    void setDelayMs(int delayMs);

    // Returns when the delay has passed since the call, or when the program quits.
    void waitUntilDue();

signals:
    void delayChanged();

private:
    int mDelayMs;
};
