/*
 * Reads a variant back as numbers, truth values, containers and dictionary entries. Arrays and
 * dictionaries sit behind shared pointers, so copies of a Value share one container, and the
 * pointers handed out here last only as long as that container.
 */
#include "platform/core/Value.h"

#include <cmath>
#include <limits>

namespace perch {

bool Value::isNumber() const {
    const Type t = type();
    return t == Type::Boolean || t == Type::Integer || t == Type::Real;
}

const Array* Value::asArray() const {
    const auto* a = std::get_if<std::shared_ptr<Array>>(&mStorage);
    return a ? a->get() : nullptr;
}

const Dictionary* Value::asDictionary() const {
    const auto* d = std::get_if<std::shared_ptr<Dictionary>>(&mStorage);
    return d ? d->get() : nullptr;
}

std::int64_t Value::toInt64() const {
    if (const auto* i = asInteger())
        return i->value;
    if (const auto* b = asBoolean())
        return *b ? 1 : 0;
    if (const auto* r = asReal()) {
        if (std::isnan(r->value))
            return 0;
        // As a double this literal rounds up to 2^63, so the bounds below catch every real the
        // cast could not hold.
        constexpr double limit = 9223372036854775807.0;
        if (r->value >= limit)
            return std::numeric_limits<std::int64_t>::max();
        if (r->value <= -limit)
            return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(r->value);
    }
    return 0;
}

bool Value::toBool() const {
    // Tested before toInt64 can truncate: 0.5 is true here, though toInt64 gives 0.
    if (const auto* r = asReal())
        return r->value != 0.0;
    return toInt64() != 0;
}

const Value* Value::find(std::string_view key) const {
    const Dictionary* dict = asDictionary();
    if (!dict)
        return nullptr;
    // Linear search: among duplicate keys the first entry wins.
    for (const auto& [k, v] : *dict)
        if (k == key)
            return &v;
    return nullptr;
}

bool Value::operator==(const Value& other) const {
    if (type() != other.type())
        return false;
    // Comparing the storage would compare container addresses, so contents are compared instead.
    // Dictionaries holding the same pairs in another order are unequal.
    if (const Array* a = asArray())
        return *a == *other.asArray();
    if (const Dictionary* d = asDictionary())
        return *d == *other.asDictionary();
    return mStorage == other.mStorage;
}

} // namespace perch
