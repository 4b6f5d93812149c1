#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <string>
#include <string_view>

namespace perch {

// Each application owns a session-bus name made from its bundle identifier.
//
// An identifier that is already a valid bus name (two or more non-empty elements separated by
// dots, each of [A-Za-z0-9_-] and not starting with a digit, 255 characters at most) and whose
// first element is not "_" is its own bus name. Any other identifier becomes "_." followed by its
// dot-separated elements, each escaped: an empty element becomes "_"; in any other element, each
// byte outside [A-Za-z0-9-], and a digit that starts the element, becomes "_" and two lowercase
// hex digits. "com.example.1app" gives "_.com.example._31app".
//
// The mapping is one-to-one and reversible. An identifier whose bus name would be longer than 255
// characters has none.
std::optional<QString> busNameForBundleIdentifier(std::string_view identifier);

// The bundle identifier whose bus name is name; nullopt for a name that no identifier maps to.
std::optional<std::string> bundleIdentifierForBusName(QStringView name);

} // namespace perch
