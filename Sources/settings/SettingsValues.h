#pragma once

#include "platform/core/Value.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace perch::settings {

// How the settings reader takes one value of the settings record or of a job entry. Each
// answers nullopt for an absent value (nullptr) and for a value of the wrong type, which the
// reader treats alike: the field it would set is left as it was.

// A number or boolean as a truth value: nonzero is true.
std::optional<bool> truthValue(const Value* value);

// A number or boolean as a signed 32-bit integer: reals truncated toward zero (saturating at 64
// bits), then the low 32 bits kept, as a 32-bit integer reading of an archived number does.
std::optional<std::int32_t> int32Value(const Value* value);

// A string as text (its UTF-8 bytes decoded, invalid sequences replaced).
std::optional<QString> textValue(const Value* value);

} // namespace perch::settings
