/*
 * Packs two string lookups that query the locator at each call with its own bundle, fetched at
 * once.
 */
#include "agent/VersionPanelSource.h"

perch::panel::VersionPanel::Source versionPanelSource(const perch::agent::MainAppLocator& locator) {
    return {
        [&locator](const QString& key) { return locator.mainAppString(key); },
        [&locator](const QString& key) { return locator.stringFromInfoDict(key); },
        locator.ownBundle(),
    };
}
