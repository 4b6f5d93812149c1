#pragma once

#include <QString>

namespace perch {

// Fills the one placeholder of a localized format ("%s" or "%@") with text, as text: nothing in
// text or in the rest of the format is interpreted. "%%" gives "%"; any other '%' stays as it is.
QString formatWithString(const QString& format, const QString& text);

} // namespace perch
