/*
 * Decides where a document is written by trying the wanted folder for real, and falls back to the
 * rescue folder with the reason.
 */
#include "PerchScan/destinations/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace perchscan::destinations {

QString rescueFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
           QStringLiteral("/PerchScan rescued scans");
}

bool canWriteIn(const QString& folder, QString* problem) {
    // A relative path would depend on the process's current directory, so it counts as not set.
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) {
        *problem = QStringLiteral("no folder is set");
        return false;
    }
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir()) {
        *problem = QStringLiteral("%1 is not a folder").arg(folder);
        return false;
    }
    if (!QDir().mkpath(folder)) {
        *problem = QStringLiteral("the folder %1 cannot be made").arg(folder);
        return false;
    }
    // Making a real file also catches read-only mounts, which a look at permissions can miss; the
    // probe is removed when it goes out of scope.
    QTemporaryFile probe(folder + QStringLiteral("/.perchscan-probe-XXXXXX"));
    if (!probe.open()) {
        *problem = QStringLiteral("%1 cannot be written: %2").arg(folder, probe.errorString());
        return false;
    }
    return true;
}

QString writableFolder(const QString& wanted, QString* problem) {
    return canWriteIn(wanted, problem) ? wanted : rescueFolder();
}

} // namespace perchscan::destinations
