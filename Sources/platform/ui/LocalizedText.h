#pragma once

#include <QString>

namespace perch {

// The text under key in the agent's localized string table; the key itself where the table
// lacks it, or when there is no agent bundle.
QString localizedText(const QString& key);

} // namespace perch
