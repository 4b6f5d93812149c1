#pragma once

#include <cstdint>
#include <string_view>

namespace perch::typedstream {

// What a Foundation class decodes to.
enum class ClassKind { None, String, Number, Array, Dictionary, Data, Null };

// A Foundation class as the platform's archiver writes it: name, version and superclass (empty
// for the root class).
struct FoundationClass {
    std::string_view name;
    std::int64_t version;
    std::string_view superclass;
    ClassKind kind;
};

// The class of that name among those the codec maps; nullptr for any other.
const FoundationClass* findFoundationClass(std::string_view name);

// The class the encoder writes for each kind.
const FoundationClass& foundationClassFor(ClassKind kind);

} // namespace perch::typedstream
