#pragma once

#include <QLoggingCategory>

// perch.tray: which road the tray item takes, and its registrations with the
// StatusNotifierWatcher: accepted, failed, forgotten and made again (info); a watcher that refused
// the item (warning).
Q_DECLARE_LOGGING_CATEGORY(lcTray)
