#include "ProcessorTime.h"

#include <QDir>
#include <QFile>

#include <ctime>

namespace perch::test {
namespace {

QByteArray fileContent(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

double processorSeconds(pid_t pid) {
    // The process's CPU-time clock counts every thread's time in nanoseconds, where the clock
    // ticks of /proc/PID/stat count in hundredths of a second: too coarse for a process at rest.
    clockid_t clock{};
    timespec time{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &time) != 0)
        return 0;
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

qulonglong scheduledTimes(pid_t pid) {
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    qulonglong times = 0;
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        times += fileContent(tasks + u'/' + tid + QStringLiteral("/schedstat"))
                     .trimmed()
                     .split(' ')
                     .value(2)
                     .toULongLong();
    return times;
}

double threadProcessorSeconds(pid_t pid, const QString& threadName) {
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    double seconds = 0;
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString task = tasks + u'/' + tid;
        if (QString::fromUtf8(fileContent(task + QStringLiteral("/comm")).trimmed()) != threadName)
            continue;
        // The first field of schedstat: the nanoseconds the thread has run.
        const QByteArray schedstat = fileContent(task + QStringLiteral("/schedstat"));
        seconds += static_cast<double>(schedstat.split(' ').value(0).toLongLong()) / 1e9;
    }
    return seconds;
}

} // namespace perch::test
