#pragma once

#include "agent/MainAppLocator.h"
#include "panel/VersionPanel.h"

// What the version panel is filled from: the main application's and the agent's strings as
// locator finds them, and the agent's bundle for the panel's image and texts. locator outlives
// the panel.
perch::panel::VersionPanel::Source versionPanelSource(const perch::agent::MainAppLocator& locator);
