#pragma once

#include <QStringList>

// `perchctl settings write --id BUNDLE-ID FILE.json [--binary]`: writes the preferences file that
// the agent reads for the main application BUNDLE-ID from a JSON description of its settings
// record, without starting anything or using the bus. arguments are those after "settings".
// Answers the exit status: 0 written (its path is printed), 1 the description could not be read
// or the file written (the file is left as it was), 2 bad arguments (the usage is printed).
int runSettingsCommand(const QStringList& arguments);
