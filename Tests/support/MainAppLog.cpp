#include "MainAppLog.h"

#include "TestSupport.h"
#include "platform/core/Bundle.h"
#include "platform/system/ProcessManager.h"

#include <QFile>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace perch::test {

MainAppLog::MainAppLog() : mPath(mDir.path() + QStringLiteral("/scan.log")) {
    setenv("PERCH_SCAN_LOG", QFile::encodeName(mPath).constData(), 1);
}

MainAppLog::~MainAppLog() {
    endAll();
    unsetenv("PERCH_SCAN_LOG");
}

QStringList MainAppLog::lines() const {
    QFile file(mPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

std::vector<pid_t> MainAppLog::startedPids() const {
    std::vector<pid_t> pids;
    const QString prefix = QStringLiteral("started pid=");
    for (const QString& line : lines())
        if (line.startsWith(prefix))
            pids.push_back(static_cast<pid_t>(line.mid(prefix.size()).toLong()));
    return pids;
}

bool MainAppLog::waitForStarts(int count, int timeoutMs) const {
    return waitFor([&] { return static_cast<int>(startedPids().size()) >= count; }, timeoutMs);
}

bool MainAppLog::waitForLine(const QString& line, int timeoutMs) const {
    return waitFor([&] { return lines().contains(line); }, timeoutMs);
}

void MainAppLog::endAll() const {
    // Every process started with this log in its environment, whether it logged its start yet or
    // not: main applications, and agents that a test started.
    const QByteArray mark = "PERCH_SCAN_LOG=" + QFile::encodeName(mPath);
    for (pid_t pid : ProcessManager::processes()) {
        if (pid == ::getpid())
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(mark))
            endProcess(pid);
    }
}

bool processRuns(pid_t pid) {
    if (pid <= 0)
        return false;
    int status = 0;
    ::waitpid(pid, &status, WNOHANG); // reaps it when it is a child of ours that has ended
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (comm) S ...": the state follows the last ')'. An ended process not yet reaped by
    // its parent is a zombie ('Z').
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() && line.at(close + 2) != 'Z' &&
           line.at(close + 2) != 'X';
}

bool endProcess(pid_t pid, int timeoutMs) {
    if (pid <= 0)
        return false;
    ::kill(pid, SIGTERM);
    if (waitFor([pid] { return !processRuns(pid); }, timeoutMs))
        return true;
    ::kill(pid, SIGKILL);
    return waitFor([pid] { return !processRuns(pid); }, 2000);
}

pid_t startBundleProgram(const QString& bundlePath) {
    const auto bundle = Bundle::withPath(bundlePath.toStdString());
    const auto program = bundle ? bundle->executablePath() : std::nullopt;
    if (!program)
        return -1;
    qint64 pid = -1;
    if (!QProcess::startDetached(QString::fromStdString(*program), {}, QString(), &pid))
        return -1;
    return static_cast<pid_t>(pid);
}

} // namespace perch::test
