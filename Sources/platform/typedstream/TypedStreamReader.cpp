/*
 * Collects the events a Parser reports into a Stream, and turns a ReadFailure thrown on the way
 * into an error result. Groups, arrays and structs still being read share one stack, and each
 * value goes to the innermost of them. A closed array or struct becomes an item of its parent; a
 * closed group goes to the innermost object being read, or to the stream's top level. The builder
 * checks no nesting itself, so begin and end calls must come in matched pairs.
 */
#include "platform/typedstream/TypedStreamReader.h"

#include "platform/typedstream/TypedStreamParser.h"

#include <string>
#include <utility>

namespace perch::typedstream {

namespace {

// Builds the generic content of a stream from what the parser reports.
class StreamBuilder {
public:
    Stream take() { return std::move(mStream); }

    void header(bool bigEndian, std::int64_t systemVersion) {
        mStream.bigEndian = bigEndian;
        mStream.systemVersion = systemVersion;
    }

    void sharedString(std::string_view text) { mStream.strings.emplace_back(text); }

    void classEntry(std::size_t entry, std::size_t name, std::string_view, std::int64_t version) {
        place(entry) = ClassEntry{name, version, std::nullopt};
    }

    // classEntry must have run for this index: the entry is not created here, and std::get throws
    // if it holds another kind.
    void superclass(std::size_t entry, std::optional<std::size_t> superclass) {
        std::get<ClassEntry>(mStream.entries[entry]).superclass = superclass;
    }

    void cString(std::size_t entry, std::size_t text, std::string_view) {
        place(entry) = CStringEntry{text};
    }

    void beginObject(std::size_t entry, std::size_t cls, std::size_t offset) {
        place(entry) = ObjectEntry{offset, cls, {}};
        mObjects.push_back(entry);
    }

    void endObject(std::size_t) { mObjects.pop_back(); }

    void beginGroup(std::size_t types, std::string_view) { mOpen.push_back({0, types, {}}); }

    // The values are moved out before pop_back destroys them. With object 3 being read, its groups
    // land in the contents of entry 3; once endObject has run, the group around it closes with
    // mObjects empty and becomes a top-level one.
    void endGroup() {
        Group group{mOpen.back().types, std::move(mOpen.back().values)};
        mOpen.pop_back();
        if (mObjects.empty())
            mStream.groups.push_back(std::move(group));
        else
            std::get<ObjectEntry>(mStream.entries[mObjects.back()])
                .contents.push_back(std::move(group));
    }

    void beginCompound(char letter) { mOpen.push_back({letter, 0, {}}); }

    void endCompound() {
        Item item{mOpen.back().letter, std::move(mOpen.back().values)};
        mOpen.pop_back();
        add(std::move(item));
    }

    void integer(char letter, std::int64_t value) { add({letter, value}); }
    void real(char letter, double value) { add({letter, value}); }
    void ignored() { add({'!', {}}); }
    void rawBytes(std::string_view bytes) { add({'[', std::string(bytes)}); }

    // Nil and empty stay distinct: no value gives Nil, an empty view gives an empty string.
    void byteString(std::optional<std::string_view> bytes) {
        if (bytes)
            add({'+', std::string(*bytes)});
        else
            add({'+', Nil{}});
    }

    void stringReference(char letter, std::optional<std::size_t> index) {
        add({letter, orNil<StringRef>(index)});
    }

    void entryReference(char letter, std::optional<std::size_t> index) {
        add({letter, orNil<EntryRef>(index)});
    }

private:
    // An open group (letter 0) or array or struct.
    struct Open {
        char letter = 0;
        std::size_t types = 0;
        std::vector<Item> values;
    };

    // Grows the table up to the index, so place(2) on an empty table makes three entries, the
    // first two default ones. The reference holds only until the next growth.
    Entry& place(std::size_t entry) {
        if (entry >= mStream.entries.size())
            mStream.entries.resize(entry + 1);
        return mStream.entries[entry];
    }

    void add(Item item) { mOpen.back().values.push_back(std::move(item)); }

    template <typename Ref> static decltype(Item::value) orNil(std::optional<std::size_t> index) {
        // This tests presence, not value: index 0 is a real reference.
        if (index)
            return Ref{*index};
        return Nil{};
    }

    Stream mStream;
    std::vector<std::size_t> mObjects; // the objects being read, innermost last
    std::vector<Open> mOpen;
};

} // namespace

Result<Stream> readStream(const std::uint8_t* data, std::size_t size, const Limits& limits) {
    if (size > limits.maxInputSize)
        return Error{ErrorCode::InputTooLarge, 0};
    StreamBuilder builder;
    try {
        Parser(data, size, limits, builder).run();
    } catch (const ReadFailure& failure) {
        // What was built so far is dropped with the builder, so a caller gets no partial stream.
        return failure.error;
    }
    return builder.take();
}

} // namespace perch::typedstream
