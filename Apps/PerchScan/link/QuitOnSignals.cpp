/*
 * Carries a signal from its handler into the Qt event loop through a pipe. The handler writes one
 * byte, the notifier on the reading end wakes the loop, and drainAndQuit empties the pipe and
 * quits. The handler finds the pipe through a global, so a second instance would take it over.
 */
#include "PerchScan/link/QuitOnSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The pipe's writing end, for the handler; only async-signal-safe calls happen there.
volatile sig_atomic_t gWriteEnd = -1;

void onSignal(int signalNumber) {
    // The handler can interrupt code about to check errno, and write may change it.
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(gWriteEnd, &byte, 1);
    errno = savedErrno;
}

void setHandler(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

QuitOnSignals::QuitOnSignals(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent), mSignalNumbers(signalNumbers) {
    if (::pipe2(mPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("cannot watch for quit signals: %s", std::strerror(errno));
        return;
    }
    // The handler needs this descriptor, so it is set before any signal is routed to onSignal.
    gWriteEnd = mPipe[1];
    mNotifier = new QSocketNotifier(mPipe[0], QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &QuitOnSignals::drainAndQuit);
    for (const int signalNumber : mSignalNumbers)
        setHandler(signalNumber, onSignal);
}

QuitOnSignals::~QuitOnSignals() {
    if (!mNotifier)
        return;
    // The default actions return before the pipe closes, so no later signal writes to a closed
    // descriptor.
    for (const int signalNumber : mSignalNumbers)
        setHandler(signalNumber, SIG_DFL);
    gWriteEnd = -1;
    ::close(mPipe[0]);
    ::close(mPipe[1]);
}

void QuitOnSignals::drainAndQuit() {
    char bytes[16];
    // The reading end does not block, so read fails once the pipe is empty and ends the loop.
    while (::read(mPipe[0], bytes, sizeof bytes) > 0) {
    }
    QCoreApplication::quit();
}
