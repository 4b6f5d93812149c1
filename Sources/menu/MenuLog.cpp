/*
 * Defines the menu's logging category; its info messages stay off by default.
 */
#include "menu/MenuLog.h"

Q_LOGGING_CATEGORY(lcMenu, "perch.menu", QtWarningMsg)
