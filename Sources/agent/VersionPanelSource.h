#pragma once

#include "agent/PerchApp_Utility.h"
#include "panel/VersionPanel.h"

// What the version panel is filled from: the main application's and the agent's strings as
// utility finds them, and the agent's bundle for the panel's image and texts. utility outlives
// the panel.
perch::panel::VersionPanel::Source versionPanelSource(const PerchApp_Utility& utility);
