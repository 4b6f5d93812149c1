#pragma once

#include "JobRecord.h"

#include <vector>

class QMenu;

namespace perch::menu {

// The title key of the first-scan job item.
inline constexpr auto kFirstScanTitleKey = "JobList_Def00";

// Inserts one item per job at position base + i (appended when the menu is shorter), owned by
// the menu. Its title is the localized "JobList_Def00" text for the first-scan job, else the
// job's title, or the empty string when it has none; an ampersand in a title shows as itself.
// Its tag (JobRecord::tag) is the action's data, as an int.
void insertJobItems(QMenu& menu, int base, const std::vector<JobRecord>& jobs);

// Inserts a separator right after the first job item, at base + 1, when the menu holds more
// than base + 1 items.
void insertJobSeparator(QMenu& menu, int base);

} // namespace perch::menu
