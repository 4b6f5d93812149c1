#pragma once

#include <QObject>

#include <initializer_list>
#include <vector>

class QSocketNotifier;

// Turns the given Unix signals into a clean QCoreApplication::quit(): the handler only writes
// the signal's number to a pipe, and the event loop picks it up, so the program leaves through
// the end of its event loop as on any other quit. One instance per process; the signals get their
// default action back when it goes.
class QuitOnSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignals(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
    ~QuitOnSignals() override;
    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;

private:
    void drainAndQuit();

    std::vector<int> mSignalNumbers;
    int mPipe[2] = {-1, -1};
    QSocketNotifier* mNotifier = nullptr;
};
