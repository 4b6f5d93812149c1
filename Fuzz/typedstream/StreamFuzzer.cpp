// The generic typedstream reader on arbitrary bytes: it must answer a stream whose every index
// names an entry of the right kind, or an error.
#include "platform/typedstream/TypedStreamDecoder.h"
#include "platform/typedstream/TypedStreamReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace perch::typedstream;

void require(bool condition) {
    if (!condition)
        __builtin_trap();
}

// Checks the index before indexing the entries, so a reference past the end yields false instead
// of an out-of-bounds read.
template <typename Kind> bool entryIs(const Stream& stream, std::size_t index) {
    return index < stream.entries.size() && std::holds_alternative<Kind>(stream.entries[index]);
}

// Recurses through nested item lists, so a reference at any depth is checked against the same
// stream.
void checkValues(const Stream& stream, const std::vector<Item>& values) {
    for (const Item& item : values) {
        if (const auto* ref = std::get_if<EntryRef>(&item.value)) {
            // Each line is an implication: it binds only items of its own type. An '@' item whose
            // index names a ClassEntry traps, while a '#' item with that index passes.
            require(item.type != '@' || entryIs<ObjectEntry>(stream, ref->index));
            require(item.type != '#' || entryIs<ClassEntry>(stream, ref->index));
            require(item.type != '*' || entryIs<CStringEntry>(stream, ref->index));
        }
        if (const auto* ref = std::get_if<StringRef>(&item.value))
            require(ref->index < stream.strings.size());
        if (const auto* nested = std::get_if<std::vector<Item>>(&item.value))
            checkValues(stream, *nested);
    }
}

void checkGroups(const Stream& stream, const std::vector<Group>& groups) {
    for (const Group& group : groups) {
        // The types field is an index into the stream's strings, and a group without values is
        // refused.
        require(group.types < stream.strings.size() && !group.values.empty());
        checkValues(stream, group.values);
    }
}

// Every class chain ends, within as many steps as there are entries.
void checkClass(const Stream& stream, std::size_t index) {
    std::size_t steps = 0;
    // A superclass loop would never reach an empty link, so the step count stops it. With 2
    // entries, steps 0, 1 and 2 pass and step 3 traps.
    for (std::optional<std::size_t> link = index; link; ++steps) {
        // This must come before the std::get below, which would throw on an entry of another kind.
        require(entryIs<ClassEntry>(stream, *link) && steps <= stream.entries.size());
        const auto& cls = std::get<ClassEntry>(stream.entries[*link]);
        require(cls.name < stream.strings.size());
        link = cls.superclass;
    }
}

// Walks the entries as well as the top-level groups, so entries that no group refers to are
// checked too.
void checkStream(const Stream& stream) {
    checkGroups(stream, stream.groups);
    for (std::size_t i = 0; i < stream.entries.size(); ++i) {
        const Entry& entry = stream.entries[i];
        if (const auto* object = std::get_if<ObjectEntry>(&entry)) {
            checkClass(stream, object->cls);
            checkGroups(stream, object->contents);
        } else if (std::holds_alternative<ClassEntry>(entry)) {
            checkClass(stream, i);
        } else {
            require(std::get<CStringEntry>(entry).text < stream.strings.size());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Result<Stream> read = readStream(data, size);
    if (!read)
        return 0;
    // The checks run before objectValue, which is then given only indexes already shown to name an
    // ObjectEntry.
    checkStream(read.value());
    // Map the object of every top-level object group, not only the first.
    for (const Group& group : read.value().groups)
        for (const Item& item : group.values)
            if (const auto* ref = std::get_if<EntryRef>(&item.value); ref && item.type == '@')
                (void)objectValue(read.value(), ref->index);
    return 0;
}
