#pragma once

#include <QIcon>
#include <QString>

// What the job items' pictures are made from, as the desktop's workspace gives it.
namespace perch {
class Bundle;
}

namespace perch::menu {

// The workspace's icon for what lies at path; a null icon when path is empty, nothing exists there
// or it has no icon.
QIcon fileIcnImage(const QString& path);
// The workspace's icon for a folder; null when the desktop has none.
QIcon defaultOSFolderIcnImage();
// The path of the default mail application (the handler of "mailto:"); empty when none.
QString defaultMailAppPath();
// The path of the application that the Info.plist key PerchPhotoApplication of own (the agent's
// bundle) names; empty when there is no bundle, the key is absent or empty or no such application
// is installed.
QString photoApplicationPath(const Bundle* own);

} // namespace perch::menu
