/*
 * Converts settings records between JSON text and perch::Value trees. Reading goes from file to
 * text to a parsed document and then through valueFromJson, which calls itself for nested arrays
 * and objects; writing goes the other way through jsonFromValue. Only the top level must be an
 * object, and below it any JSON value is accepted. Failures in reading come back as nullopt with a
 * message, and the file variant puts the path in front of the text variant's message.
 */
#include "SettingsJson.h"

#include "platform/core/OutsideFile.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace {

using Json = nlohmann::json;

// A description is a few lines; anything past this is not one.
constexpr std::size_t kMaxDescriptionSize = 16 * 1024 * 1024;

void setError(std::string* error, std::string message) {
    if (error)
        *error = std::move(message);
}

// Picks the archived type code by range: 2147483647 gets 'i', 2147483648 gets 'q'.
perch::Value integerValue(std::int64_t value) {
    const bool fits32 = value >= std::numeric_limits<std::int32_t>::min() &&
                        value <= std::numeric_limits<std::int32_t>::max();
    return perch::Value::integer(value, fits32 ? 'i' : 'q');
}

perch::Value valueFromJson(const Json& json) {
    switch (json.type()) {
    case Json::value_t::boolean:
        return perch::Value(json.get<bool>());
    case Json::value_t::number_integer:
        return integerValue(json.get<std::int64_t>());
    // The parser gives non-negative integers this type and negative ones number_integer, so a
    // plain 5 comes through here and ends as an 'i'.
    case Json::value_t::number_unsigned: {
        const auto value = json.get<std::uint64_t>();
        if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return integerValue(static_cast<std::int64_t>(value));
        // Past the signed 64-bit range no integer form is left, so 9223372036854775808 becomes a
        // real, and large values may lose low digits.
        return perch::Value::real(static_cast<double>(value));
    }
    case Json::value_t::number_float:
        return perch::Value::real(json.get<double>());
    case Json::value_t::string:
        return perch::Value(json.get<std::string>());
    case Json::value_t::array: {
        perch::Array array;
        for (const Json& element : json)
            array.push_back(valueFromJson(element));
        return perch::Value(std::move(array));
    }
    case Json::value_t::object: {
        perch::Dictionary dictionary;
        for (const auto& [key, element] : json.items())
            dictionary.emplace_back(key, valueFromJson(element));
        return perch::Value(std::move(dictionary));
    }
    // Parsed text yields neither binary nor discarded values; they are listed so that the switch
    // names each type, and they end as Null like null itself.
    case Json::value_t::null:
    case Json::value_t::binary:
    case Json::value_t::discarded:
        break;
    }
    return perch::Value(perch::Null{});
}

Json jsonFromValue(const perch::Value& value) {
    using Type = perch::Value::Type;
    switch (value.type()) {
    case Type::Null:
        return nullptr;
    case Type::Boolean:
        return *value.asBoolean();
    case Type::Integer: {
        const perch::Integer& integer = *value.asInteger();
        // Booleans are archived as 'c' numbers, so 0 and 1 of that type turn back into false and
        // true. A 'c' of 5 stays the number 5.
        if (integer.objCType == 'c' && (integer.value == 0 || integer.value == 1))
            return integer.value == 1;
        return integer.value;
    }
    case Type::Real:
        return value.asReal()->value;
    case Type::String:
        return *value.asString();
    case Type::Data:
        return Json::binary(*value.asData());
    case Type::Array: {
        // Starts as an explicit array, since a default Json is null and an empty array would be
        // printed as null. The object below starts the same way.
        Json array = Json::array();
        for (const perch::Value& element : *value.asArray())
            array.push_back(jsonFromValue(element));
        return array;
    }
    case Type::Dictionary: {
        Json object = Json::object();
        for (const auto& [key, element] : *value.asDictionary())
            object[key] = jsonFromValue(element);
        return object;
    }
    }
    return nullptr;
}

} // namespace

std::optional<perch::Value> settingsRecordFromJson(std::string_view json, std::string* error) {
    Json document;
    try {
        document = Json::parse(json.begin(), json.end());
    } catch (const Json::parse_error& failure) {
        // what() starts with the library's own tag, "[json.exception.parse_error.N] ".
        std::string reason = failure.what();
        // Erasing through the "] " leaves only the readable part of the message.
        if (const auto tagEnd = reason.find("] "); tagEnd != std::string::npos)
            reason.erase(0, tagEnd + 2);
        setError(error, "not JSON at offset " + std::to_string(failure.byte) + ": " + reason);
        return std::nullopt;
    }
    if (!document.is_object()) {
        setError(error, "the description is not a JSON object");
        return std::nullopt;
    }
    return valueFromJson(document);
}

std::optional<perch::Value> settingsRecordFromJsonFile(const std::string& jsonPath,
                                                       std::string* error) {
    const auto content = perch::readOutsideFile(jsonPath, kMaxDescriptionSize);
    if (!content) {
        setError(error,
                 "cannot read " + jsonPath + ": not a readable regular file of 16 MiB at most");
        return std::nullopt;
    }
    // The inner message is collected here first so that the path can be put before it, whether or
    // not the caller passed an error string.
    std::string reason;
    auto record = settingsRecordFromJson(*content, &reason);
    if (!record)
        setError(error, jsonPath + ": " + reason);
    return record;
}

std::string settingsRecordToJson(const perch::Value& record) {
    // Indents by four spaces and leaves non-ASCII characters unescaped. The replace handler puts
    // U+FFFD for bytes that are not valid UTF-8, where the default handler would throw.
    return jsonFromValue(record).dump(4, ' ', false, Json::error_handler_t::replace) + "\n";
}
