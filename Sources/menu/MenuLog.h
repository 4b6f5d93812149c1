#pragma once

#include <QLoggingCategory>

// perch.menu: choices the menu did not act on, openings that kept the menu as it stood (info).
Q_DECLARE_LOGGING_CATEGORY(lcMenu)
