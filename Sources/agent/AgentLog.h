#pragma once

#include "link/LinkLog.h" // lcMainApp, shared with the link

#include <QLoggingCategory>

// The logging categories for the reasons behind the agent's decisions (docs/shipping-the-agent.md
// lists them). Each logs from the info level up; QT_LOGGING_RULES switches them off or on.
Q_DECLARE_LOGGING_CATEGORY(lcDataSource) // perch.datasource: the data source loaded, or why not
Q_DECLARE_LOGGING_CATEGORY(lcLaunch)     // perch.launch: the main application started, or why not
Q_DECLARE_LOGGING_CATEGORY(lcTimings)    // perch.timings: an Info.plist timing that was not taken
