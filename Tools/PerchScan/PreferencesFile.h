#pragma once

#include "Value.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// PerchScan's preferences file, the one the agent reads its settings from:
// ~/Library/Preferences/<bundle identifier>.plist, a property list whose key ZB_AppSetting holds
// the settings record archived as a typedstream. PerchScan writes it from a JSON description of
// the record (see docs/settings-file.md).

enum class PreferencesFormat { Binary, Xml };

// The description named by "--settings FILE" among arguments, else by PERCH_SCAN_SETTINGS; empty
// when neither names one.
QString settingsDescriptionPath(const QStringList& arguments);

// A JSON value as a value of the settings record: true and false become booleans (archived as
// numbers 'c' 0 and 1), integral numbers integers ('i' when 32 bits hold them, else 'q'), other
// numbers reals ('d'), strings strings, arrays arrays, objects dictionaries (keys sorted), null
// Null.
perch::Value valueFromJson(const QJsonValue& json);

// The settings record that a JSON document describes: its top-level object. Nullopt, with a
// message in *error, for malformed JSON or another top level.
std::optional<perch::Value> settingsRecordFromJson(const QByteArray& json, QString* error);

// ~/Library/Preferences/<identifier>.plist for the running program's bundle identifier; empty
// when it has none.
QString preferencesFilePath();

// Replaces the file at path, atomically, with a property list of the given form whose one key
// ZB_AppSetting holds record archived; makes the folder when missing. False, with a message in
// *error, when it cannot.
bool writePreferencesFile(const QString& path, const perch::Value& record, PreferencesFormat format,
                          QString* error);

// Reads the description at jsonPath and writes preferencesFilePath() from it, as a binary
// property list. False, with a message in *error, when the description cannot be read or the
// file cannot be written; the file is then left as it was.
bool writePreferencesFromDescription(const QString& jsonPath, QString* error);

// Writes the preferences file from the description that arguments or the environment name, when
// they name one; a failure is reported on standard error. PerchScan does this at start and before
// it answers 'Data'.
void writeDescribedPreferences(const QStringList& arguments);
