/*
 * Converts single optional values to C++ types, with the null and type checks done before the
 * conversion.
 */
#include "settings/SettingsValues.h"

namespace perch::settings {

std::optional<bool> truthValue(const Value* value) {
    if (!value || !value->isNumber())
        return std::nullopt;
    return value->toBool();
}

std::optional<std::int32_t> int32Value(const Value* value) {
    if (!value || !value->isNumber())
        return std::nullopt;
    // Narrowing keeps the low 32 bits, so 4294967297 (2^32 + 1) reads as 1.
    return static_cast<std::int32_t>(value->toInt64());
}

std::optional<QString> textValue(const Value* value) {
    const std::string* text = value ? value->asString() : nullptr;
    if (!text)
        return std::nullopt;
    return QString::fromStdString(*text);
}

} // namespace perch::settings
