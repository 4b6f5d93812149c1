#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace perch {

class Value;
using Array = std::vector<Value>;
// Entries keep the order in which they were read or added.
using Dictionary = std::vector<std::pair<std::string, Value>>;
using Bytes = std::vector<std::uint8_t>;

struct Null {
    bool operator==(const Null&) const = default;
};

// A whole number, with the type letter of the archived number it came from ('q' when it came
// from a property list). The letter only matters for writing the number back out.
struct Integer {
    std::int64_t value = 0;
    char objCType = 'q';
    bool operator==(const Integer& other) const { return value == other.value; }
};

struct Real {
    double value = 0;
    char objCType = 'd';
    bool operator==(const Real& other) const { return value == other.value; }
};

// One value of a property list or of an archived object graph: the shared currency of the
// property-list reader, the typedstream codec and the settings reader.
class Value {
public:
    // GCC takes scoped enumerators for shadows of the aliases above; they are not.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
    enum class Type { Null, Boolean, Integer, Real, String, Data, Array, Dictionary };
#pragma GCC diagnostic pop

    Value() = default;
    Value(Null) {}
    Value(bool b) : mStorage(b) {}
    Value(Integer i) : mStorage(i) {}
    Value(Real r) : mStorage(r) {}
    Value(std::string s) : mStorage(std::move(s)) {}
    Value(const char* s) : mStorage(std::string(s)) {}
    Value(Bytes d) : mStorage(std::move(d)) {}
    Value(Array a) : mStorage(std::make_shared<Array>(std::move(a))) {}
    Value(Dictionary d) : mStorage(std::make_shared<Dictionary>(std::move(d))) {}

    static Value integer(std::int64_t v, char objCType = 'q') { return Integer{v, objCType}; }
    static Value real(double v, char objCType = 'd') { return Real{v, objCType}; }

    Type type() const { return static_cast<Type>(mStorage.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }
    // Booleans, integers and reals.
    bool isNumber() const;

    // Each answers nullptr when the value is of another type.
    const std::string* asString() const { return std::get_if<std::string>(&mStorage); }
    const Bytes* asData() const { return std::get_if<Bytes>(&mStorage); }
    const Array* asArray() const;
    const Dictionary* asDictionary() const;
    const Integer* asInteger() const { return std::get_if<Integer>(&mStorage); }
    const Real* asReal() const { return std::get_if<Real>(&mStorage); }
    const bool* asBoolean() const { return std::get_if<bool>(&mStorage); }

    // The number's value as a 64-bit integer (reals truncated toward zero, saturating); 0 for
    // anything that is not a number.
    std::int64_t toInt64() const;
    // True for a nonzero number or a true boolean; false otherwise.
    bool toBool() const;

    // The entry under key in a dictionary; nullptr when absent or not a dictionary.
    const Value* find(std::string_view key) const;

    bool operator==(const Value& other) const;

private:
    std::variant<Null, bool, Integer, Real, std::string, Bytes, std::shared_ptr<Array>,
                 std::shared_ptr<Dictionary>>
        mStorage;
};

} // namespace perch
