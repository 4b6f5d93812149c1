#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace perch::test {

// What a program run to its end left behind.
struct ProcessRun {
    bool finished = false; // it ended within the time given
    bool crashed = false;
    int exitCode = -1; // -1 when it did not finish or crashed
    QString out;
    QString err;
};

// Runs program to its end, or for timeoutMs at the most, while this thread goes on running its
// event loop: an event handler or a bus object of this process can answer the program meanwhile.
// A program that does not end in time is killed.
ProcessRun runToEnd(const QString& program, const QStringList& arguments, int timeoutMs = 30000);

// The built perchctl, and `perchctl send ARGUMENTS...` run as above.
QString perchctlPath();
ProcessRun perchctlSend(const QStringList& arguments);

// Asks a child that still runs to end (SIGTERM) and kills it when it has not ended within 3 s.
void endChild(QProcess& process);

} // namespace perch::test
