/*
 * Defines the log category with messages from info level up enabled by default.
 */
#include "link/LinkLog.h"

Q_LOGGING_CATEGORY(lcMainApp, "perch.mainapp", QtInfoMsg)
