#pragma once

#include <QString>

namespace perchscan::destinations {

// The folder PerchScan keeps what it scanned when a job's own folder cannot be written:
// "PerchScan rescued scans" in the user's documents folder.
QString rescueFolder();

// Where a job's document goes: wanted (made when missing) when a file can be written there,
// else the rescue folder, with the reason wanted could not be used in *problem.
QString writableFolder(const QString& wanted, QString* problem);

// Whether a file can be made in folder, making it when missing; the reason in *problem when not.
bool canWriteIn(const QString& folder, QString* problem);

} // namespace perchscan::destinations
