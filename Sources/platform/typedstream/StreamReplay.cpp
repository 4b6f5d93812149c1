/*
 * Walks a decoded stream depth first and turns it back into the calls the mapper expects. The
 * tables go first, because groups and objects name their types and classes by index into them.
 * Objects and their values then call each other recursively, with a flag per entry separating a
 * first use from a repeat. The mapped value stays in the mapper for the caller to fetch.
 */
#include "platform/typedstream/StreamReplay.h"

#include <string>
#include <string_view>
#include <vector>

namespace perch::typedstream {

namespace {

class Replay {
public:
    Replay(const Stream& stream, ObjectMapper& mapper)
        : mStream(stream), mMapper(mapper), mSent(stream.entries.size(), false) {}

    void run(std::size_t entry) {
        tables();
        // The group holding the object takes the string after the stream's own.
        mMapper.sharedString("@");
        // Shared strings are numbered in the order sent, so after 3 strings (0 to 2) the added one
        // is 3. This holds only for a mapper that has received no strings before.
        mMapper.beginGroup(mStream.strings.size(), "@");
        object(entry);
        mMapper.endGroup();
    }

private:
    std::string_view text(std::size_t stringIndex) const { return mStream.strings[stringIndex]; }

    void tables() {
        for (const std::string& text : mStream.strings)
            mMapper.sharedString(text);
        for (std::size_t i = 0; i < mStream.entries.size(); ++i) {
            if (const auto* cls = std::get_if<ClassEntry>(&mStream.entries[i])) {
                mMapper.classEntry(i, cls->name, text(cls->name), cls->version);
                mMapper.superclass(i, cls->superclass);
            } else if (const auto* cString = std::get_if<CStringEntry>(&mStream.entries[i])) {
                mMapper.cString(i, cString->text, text(cString->text));
            }
        }
    }

    void object(std::size_t entry) {
        if (!mSent[entry] && !mMapper.failed()) {
            // Set before the contents are walked: an object that contains itself then comes back
            // as a reference to a slot still open, which the mapper reports as Cycle, instead of
            // being entered again.
            mSent[entry] = true;
            const auto& contents = std::get<ObjectEntry>(mStream.entries[entry]);
            mMapper.beginObject(entry, contents.cls, contents.offset);
            for (const Group& group : contents.contents) {
                mMapper.beginGroup(group.types, text(group.types));
                values(group.values);
                mMapper.endGroup();
            }
            mMapper.endObject(entry);
        }
        // Must follow endObject directly, since the mapper takes the value from the frame just
        // ended, which the next object would reuse. A repeated use makes only this call.
        mMapper.entryReference('@', entry);
    }

    void values(const std::vector<Item>& items) {
        for (const Item& item : items)
            value(item);
    }

    void value(const Item& item) {
        const char letter = item.type;
        if (const auto* number = std::get_if<std::int64_t>(&item.value))
            return mMapper.integer(letter, *number);
        if (const auto* number = std::get_if<double>(&item.value))
            return mMapper.real(letter, *number);
        if (const auto* bytes = std::get_if<std::string>(&item.value)) {
            if (letter == '+')
                return mMapper.byteString(*bytes);
            return mMapper.rawBytes(*bytes);
        }
        if (const auto* ref = std::get_if<StringRef>(&item.value))
            return mMapper.stringReference(letter, ref->index);
        if (const auto* ref = std::get_if<EntryRef>(&item.value)) {
            // Classes and C strings were reported with the tables, so the other letters need just
            // the reference.
            if (letter == '@')
                return object(ref->index);
            return mMapper.entryReference(letter, ref->index);
        }
        if (const auto* elements = std::get_if<std::vector<Item>>(&item.value)) {
            mMapper.beginCompound(letter);
            values(*elements);
            return mMapper.endCompound();
        }
        // Nil does not say what is missing, so the letter picks the handler that gets the empty
        // optional.
        if (std::holds_alternative<Nil>(item.value)) {
            if (letter == '+')
                return mMapper.byteString(std::nullopt);
            if (letter == '%' || letter == ':')
                return mMapper.stringReference(letter, std::nullopt);
            return mMapper.entryReference(letter, std::nullopt);
        }
        mMapper.ignored();
    }

    const Stream& mStream;
    ObjectMapper& mMapper;
    std::vector<bool> mSent; // objects reported in full
};

} // namespace

void replayObject(const Stream& stream, std::size_t entry, ObjectMapper& mapper) {
    Replay(stream, mapper).run(entry);
}

} // namespace perch::typedstream
