// The applications the desktop sets as default handlers.
#include "platform/workspace/Workspace.h"

#include "platform/workspace/DesktopEntries.h"

namespace perch {

QString Workspace::defaultApplicationPathForScheme(const QString& scheme) const {
    const auto path = desktop::defaultEntryPathForScheme(scheme.toStdString());
    return path ? QString::fromStdString(*path) : QString();
}

} // namespace perch
