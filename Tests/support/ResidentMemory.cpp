#include "ResidentMemory.h"

#include <QFile>

#if defined(__SANITIZE_ADDRESS__)
// Defined in the same object as residentKiB, so that every program that measures links it.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=4"; }
#endif

namespace perch::test {

qint64 residentKiB(pid_t pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

} // namespace perch::test
