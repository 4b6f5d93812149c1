#pragma once

#include "Value.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

// Writing a main application's preferences file, the one the agent reads its settings from:
// ~/Library/Preferences/<bundle identifier>.plist, a property list whose key ZB_AppSetting holds
// the settings record archived as a typedstream (docs/settings-file.md). Shared by PerchScan,
// `perchctl settings write` and the vendors' C library (include/PerchSettings.h).

enum class PreferencesFormat { Binary, Xml };

// A JSON value as a value of the settings record: true and false become booleans (archived as
// numbers 'c' 0 and 1), integral numbers integers ('i' when 32 bits hold them, else 'q'), other
// numbers reals ('d'), strings strings, arrays arrays, objects dictionaries (keys sorted), null
// Null.
perch::Value valueFromJson(const QJsonValue& json);

// The settings record that a JSON document describes: its top-level object. Nullopt, with a
// message in *error, for malformed JSON or another top level.
std::optional<perch::Value> settingsRecordFromJson(const QByteArray& json, QString* error);

// The settings record described by the JSON file at jsonPath (a regular file of 16 MiB at most);
// nullopt, with a message in *error, when it cannot be read or is no description.
std::optional<perch::Value> settingsRecordFromJsonFile(const QString& jsonPath, QString* error);

// The preferences file that the agent reads for a main application with this bundle identifier,
// in ~/Library/Preferences: the bare identifier when both it and "<identifier>.plist" exist there,
// else "<identifier>.plist". Empty, with a message in *error, for an identifier that names no
// file: empty, or holding a "/".
QString preferencesFilePathFor(const QString& identifier, QString* error = nullptr);

// Replaces the file at path, atomically, with a property list of the given form whose one key
// ZB_AppSetting holds record archived; makes the folder when missing. False, with a message in
// *error, when it cannot; the file is then left as it was.
bool writePreferencesFile(const QString& path, const perch::Value& record, PreferencesFormat format,
                          QString* error);
