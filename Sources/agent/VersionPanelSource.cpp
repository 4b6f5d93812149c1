#include "agent/VersionPanelSource.h"

perch::panel::VersionPanel::Source versionPanelSource(const PerchApp_Utility& utility) {
    return {
        [&utility](const QString& key) { return utility.mainAppString(key); },
        [&utility](const QString& key) { return utility.stringFromInfoDict(key); },
        utility.ownBundle(),
    };
}
