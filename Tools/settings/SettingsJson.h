#pragma once

#include "platform/core/Value.h"

#include <optional>
#include <string>
#include <string_view>

// The JSON description of a settings record, the form `perchctl settings write`, PerchScan and
// libperchsettings take and `perchctl settings read` prints (docs/settings-file.md). Plain C++.
//
// From JSON: true and false become booleans (archived as numbers 'c' 0 and 1), integral numbers
// integers ('i' when 32 bits hold them, else 'q'), other numbers reals ('d'), strings strings,
// arrays arrays, objects dictionaries (keys sorted), null Null.

// The settings record that a JSON document describes: its top-level object. Nullopt, with a
// message in *error, for malformed JSON or another top level.
std::optional<perch::Value> settingsRecordFromJson(std::string_view json, std::string* error);

// The settings record described by the JSON file at jsonPath (a regular file of 16 MiB at most);
// nullopt, with a message in *error, when it cannot be read or is no description.
std::optional<perch::Value> settingsRecordFromJsonFile(const std::string& jsonPath,
                                                       std::string* error);

// A record as that JSON, indented: booleans and the numbers archived as 'c' 0 or 1 as true and
// false, other integers as integers, reals with a fraction or an exponent so that they are read
// back as reals, strings, arrays and dictionaries as they are (keys sorted), Null as null. Data,
// which a description cannot hold, is printed as {"bytes": [...], "subtype": null}; a real that is
// not a finite number as null.
std::string settingsRecordToJson(const perch::Value& record);
