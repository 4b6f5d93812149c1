/*
 * Defines three logging categories that leave debug messages off by default.
 */
#include "agent/AgentLog.h"

Q_LOGGING_CATEGORY(lcDataSource, "perch.datasource", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLaunch, "perch.launch", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTimings, "perch.timings", QtInfoMsg)
