#pragma once

#include "PreferencesWriter.h"

#include <QString>
#include <QStringList>

namespace perch {
class Bundle;
}

// PerchScan's preferences file: the one the agent reads for PerchScan's own bundle identifier,
// written from a JSON description of the settings record (PreferencesWriter.h,
// docs/settings-file.md).

// The description named by "--settings FILE" among arguments, else by PERCH_SCAN_SETTINGS; empty
// when neither names one.
QString settingsDescriptionPath(const QStringList& arguments);

// The preferences file for the bundle identifier of own (the main application's bundle;
// preferencesFilePathFor); empty when there is no bundle or it has no identifier.
QString preferencesFilePath(const perch::Bundle* own);

// Reads the description at jsonPath and writes preferencesFilePath(own) from it, as a binary
// property list. False, with a message in *error, when the description cannot be read or the
// file cannot be written; the file is then left as it was.
bool writePreferencesFromDescription(const QString& jsonPath, const perch::Bundle* own,
                                     QString* error);

// Writes own's preferences file from the description that arguments or the environment name,
// when they name one; a failure is reported on standard error. PerchScan does this at start and
// before it answers 'Data'.
void writeDescribedPreferences(const QStringList& arguments, const perch::Bundle* own);
