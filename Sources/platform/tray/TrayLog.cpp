/*
 * Defines the tray's logging category; info messages stay silent unless logging rules enable them.
 */
#include "platform/tray/TrayLog.h"

Q_LOGGING_CATEGORY(lcTray, "perch.tray", QtWarningMsg)
