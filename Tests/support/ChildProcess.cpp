/*
 * Runs helper programs as child processes, either to their end with output and status collected,
 * or in the background until endChild stops them.
 */
#include "ChildProcess.h"

#include "TestSupport.h"

namespace perch::test {

ProcessRun runToEnd(const QString& program, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.start(program, arguments);
    ProcessRun run;
    // A program that cannot be started skips the second wait, so the full timeout is not spent on
    // it.
    run.finished = process.waitForStarted(5000) &&
                   waitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    // The run returned here keeps its defaults: exit code -1 and no output, even if the program
    // had written some.
    if (!run.finished) {
        process.kill();
        process.waitForFinished(1000);
        return run;
    }
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exitCode = run.crashed ? -1 : process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString perchctlPath() { return QStringLiteral(PERCH_TOOLS_DIR "/perchctl"); }

ProcessRun perchctlSend(const QStringList& arguments) {
    return runToEnd(perchctlPath(), QStringList{QStringLiteral("send")} + arguments);
}

void endChild(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(1000);
    }
}

} // namespace perch::test
