#pragma once

#include "platform/core/Value.h"

#include <QMap>
#include <QString>

#include <optional>

namespace perch::test {

// The settings record in the preferences file at path, read as the agent reads it; nullopt when
// the agent would find none.
std::optional<Value> settingsRecordInFile(const QString& path);

// The preferences file the agent reads for identifier when only "<identifier>.plist" is there.
QString preferencesFileFor(const QString& identifier);

// KEY=VALUE lines as a map (what `perchctl agent status` prints).
QMap<QString, QString> keyValueLines(const QString& text);

} // namespace perch::test
