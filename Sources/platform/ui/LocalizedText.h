#pragma once

#include <QString>

namespace perch {

class Bundle;

// The text under key in bundle's localized string table; the key itself where the table lacks
// it, or when bundle is nullptr.
QString localizedText(const QString& key, const Bundle* bundle);

} // namespace perch
