#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The generic content of a typedstream: every group, object, class and C string as stored,
// with references kept as table indices. Knows nothing of what any class means.
namespace perch::typedstream {

// A nil object, class, C string, byte string or shared string.
struct Nil {
    bool operator==(const Nil&) const = default;
};

// An entry of Stream::entries (an object, class or C string).
struct EntryRef {
    std::size_t index = 0;
    bool operator==(const EntryRef&) const = default;
};

// An entry of Stream::strings (the text of an atom '%' or a selector ':').
struct StringRef {
    std::size_t index = 0;
    bool operator==(const StringRef&) const = default;
};

// One value of a group, by its type letter:
// - '!': std::monostate (the ignored field holds no bytes);
// - c C B s S i I l L q Q: std::int64_t, already narrowed to the letter's width, sign-extended
//   for signed letters and zero-extended for unsigned ones ('Q' keeps all 64 bits);
// - f d: double;
// - '+': std::string with the bytes, or Nil;
// - '%' ':': StringRef or Nil;
// - '*' '#' '@': EntryRef or Nil;
// - '[' of 'c' or 'C': std::string with the raw bytes;
// - other '[' and '{': std::vector<Item> with the elements or fields.
struct Item {
    char type = 0;
    std::variant<std::monostate, Nil, std::int64_t, double, std::string, StringRef, EntryRef,
                 std::vector<Item>>
        value;
};

// A type-encoding string and one value per type in it.
struct Group {
    std::size_t types = 0; // Stream::strings index of the type-encoding string
    std::vector<Item> values;
};

struct ObjectEntry {
    std::size_t offset = 0; // where the object starts in the input
    std::size_t cls = 0;    // Stream::entries index of its class
    std::vector<Group> contents;
};

struct ClassEntry {
    std::size_t name = 0; // Stream::strings index
    std::int64_t version = 0;
    std::optional<std::size_t> superclass; // Stream::entries index; none for a root class
};

struct CStringEntry {
    std::size_t text = 0; // Stream::strings index
};

using Entry = std::variant<ObjectEntry, ClassEntry, CStringEntry>;

struct Stream {
    bool bigEndian = false;
    std::int64_t systemVersion = 0;
    // The shared-string table: type strings, class names and C-string texts, in order of
    // first appearance.
    std::vector<std::string> strings;
    // The object table: objects, classes and C strings, numbered as the format numbers them.
    std::vector<Entry> entries;
    // The top-level groups in stream order.
    std::vector<Group> groups;
};

} // namespace perch::typedstream
