#pragma once

#include <QLoggingCategory>

// perch.mainapp: the main application's end, quit sent, an event that was not delivered.
Q_DECLARE_LOGGING_CATEGORY(lcMainApp)
