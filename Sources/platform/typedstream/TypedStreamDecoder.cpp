#include "TypedStreamDecoder.h"

#include "FoundationClasses.h"
#include "ReadFailure.h"
#include "TypeEncoding.h"
#include "TypedStreamReader.h"

#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace perch::typedstream {

namespace {

constexpr std::string_view kNumberLetters = "cCBsSiIlLqQfd";

// Maps objects of a generic stream onto values, each object once: a shared object is mapped
// the first time and copied after, its expanded size counted at every use.
class Mapper {
public:
    Mapper(const Stream& stream, const Limits& limits)
        : mStream(stream), mLimits(limits), mDone(stream.entries.size()),
          mActive(stream.entries.size(), false) {}

    Result<Value> run(std::size_t entry) {
        if (entry >= mStream.entries.size() ||
            !std::holds_alternative<ObjectEntry>(mStream.entries[entry]))
            return Error{ErrorCode::WrongReferenceKind, 0};
        try {
            return map(entry, 1).value;
        } catch (const ReadFailure& failure) {
            return failure.error;
        }
    }

private:
    struct Mapped {
        Value value;
        std::size_t size = 0;
    };

    // Where the object being mapped starts, for errors.
    [[noreturn]] void fail(ErrorCode code) const { throw ReadFailure{Error{code, mOffset}}; }

    void grow(std::size_t& total, std::size_t part) const {
        if (part > mLimits.maxTreeSize || total > mLimits.maxTreeSize - part)
            fail(ErrorCode::TreeTooLarge);
        total += part;
    }

    std::string_view text(std::size_t stringIndex) const { return mStream.strings[stringIndex]; }

    const Mapped& map(std::size_t entry, int depth) {
        const auto& object = std::get<ObjectEntry>(mStream.entries[entry]);
        const std::size_t parentOffset = mOffset;
        mOffset = object.offset;
        if (!mDone[entry]) {
            if (depth > mLimits.maxDepth)
                fail(ErrorCode::TooDeep);
            if (mActive[entry])
                fail(ErrorCode::Cycle);
            mActive[entry] = true;
            Mapped mapped = mapContents(object, classOf(object).kind, depth);
            mActive[entry] = false;
            mDone[entry] = std::move(mapped);
        }
        mOffset = parentOffset;
        return *mDone[entry];
    }

    // The object's class, once its whole chain matches the Foundation classes we know.
    const FoundationClass& classOf(const ObjectEntry& object) const {
        const FoundationClass* first = nullptr;
        std::optional<std::size_t> link = object.cls;
        std::string_view expected;
        while (link) {
            const auto& cls = std::get<ClassEntry>(mStream.entries[*link]);
            const FoundationClass* known = findFoundationClass(text(cls.name));
            if (!known || known->version != cls.version || (first && known->name != expected))
                fail(ErrorCode::UnsupportedClass);
            if (!first)
                first = known;
            expected = known->superclass;
            link = cls.superclass;
        }
        if (!expected.empty() || first->kind == ClassKind::None)
            fail(ErrorCode::UnsupportedClass);
        return *first;
    }

    Mapped mapContents(const ObjectEntry& object, ClassKind kind, int depth) {
        switch (kind) {
        case ClassKind::String:
            return string(object);
        case ClassKind::Number:
            return number(object);
        case ClassKind::Array:
            return array(object, depth);
        case ClassKind::Dictionary:
            return dictionary(object, depth);
        case ClassKind::Data:
            return data(object);
        case ClassKind::Null:
            if (!object.contents.empty())
                fail(ErrorCode::BadContents);
            return {Null{}, 1};
        case ClassKind::None:
            break;
        }
        fail(ErrorCode::UnsupportedClass);
    }

    // The single value of a group whose type string is exactly types.
    const Item& only(const Group& group, std::string_view types) const {
        if (text(group.types) != types || group.values.size() != 1)
            fail(ErrorCode::BadContents);
        return group.values.front();
    }

    template <typename T> const T& holding(const Item& item) const {
        const T* value = std::get_if<T>(&item.value);
        if (!value)
            fail(ErrorCode::BadContents);
        return *value;
    }

    Mapped string(const ObjectEntry& object) const {
        if (object.contents.size() != 1)
            fail(ErrorCode::BadContents);
        const auto& bytes = holding<std::string>(only(object.contents[0], "+"));
        std::size_t size = 1;
        grow(size, bytes.size());
        return {bytes, size};
    }

    Mapped number(const ObjectEntry& object) const {
        if (object.contents.size() != 2)
            fail(ErrorCode::BadContents);
        const auto& typeEntry = holding<EntryRef>(only(object.contents[0], "*"));
        const std::string_view objCType =
            text(std::get<CStringEntry>(mStream.entries[typeEntry.index]).text);
        if (objCType.size() != 1 || kNumberLetters.find(objCType) == std::string_view::npos)
            fail(ErrorCode::BadContents);
        const Item& item = only(object.contents[1], objCType);
        const char letter = objCType.front();
        if (isIntegerLetter(letter))
            return {Integer{holding<std::int64_t>(item), letter}, 1};
        return {Real{holding<double>(item), letter}, 1};
    }

    // The element count that opens an array, dictionary or data object.
    std::size_t count(const ObjectEntry& object) const {
        if (object.contents.empty())
            fail(ErrorCode::BadContents);
        const Group& group = object.contents.front();
        const std::string_view types = text(group.types);
        if (types.size() != 1 || !isIntegerLetter(types.front()))
            fail(ErrorCode::BadContents);
        const std::int64_t n = holding<std::int64_t>(group.values.front());
        if (n < 0)
            fail(ErrorCode::BadLength);
        return static_cast<std::size_t>(n);
    }

    // The object of the index-th group after the count.
    const Mapped& element(const ObjectEntry& object, std::size_t index, int depth) {
        const auto& ref = holding<EntryRef>(only(object.contents[1 + index], "@"));
        return map(ref.index, depth + 1);
    }

    Mapped array(const ObjectEntry& object, int depth) {
        const std::size_t n = count(object);
        if (object.contents.size() - 1 != n)
            fail(ErrorCode::BadContents);
        Array elements;
        elements.reserve(n);
        std::size_t size = 1;
        for (std::size_t i = 0; i < n; ++i) {
            const Mapped& mapped = element(object, i, depth);
            grow(size, mapped.size);
            elements.push_back(mapped.value);
        }
        return {std::move(elements), size};
    }

    Mapped dictionary(const ObjectEntry& object, int depth) {
        const std::size_t n = count(object);
        if ((object.contents.size() - 1) / 2 != n || (object.contents.size() - 1) % 2 != 0)
            fail(ErrorCode::BadContents);
        Dictionary entries;
        entries.reserve(n);
        std::unordered_map<std::string, std::size_t> positions;
        std::size_t size = 1;
        for (std::size_t i = 0; i < n; ++i) {
            const Mapped& key = element(object, 2 * i, depth);
            const std::string* name = key.value.asString();
            if (!name)
                fail(ErrorCode::NonStringKey);
            grow(size, key.size);
            const Mapped& value = element(object, 2 * i + 1, depth);
            grow(size, value.size);
            const auto [place, added] = positions.emplace(*name, entries.size());
            if (added)
                entries.emplace_back(*name, value.value);
            else
                entries[place->second].second = value.value;
        }
        return {std::move(entries), size};
    }

    Mapped data(const ObjectEntry& object) const {
        const std::size_t n = count(object);
        if (object.contents.size() != 2 || object.contents[1].values.size() != 1)
            fail(ErrorCode::BadContents);
        const Item& item = object.contents[1].values.front();
        const auto& bytes = holding<std::string>(item);
        if (item.type != '[' || bytes.size() != n)
            fail(ErrorCode::BadContents);
        std::size_t size = 1;
        grow(size, n);
        return {Bytes(bytes.begin(), bytes.end()), size};
    }

    const Stream& mStream;
    const Limits& mLimits;
    std::vector<std::optional<Mapped>> mDone;
    std::vector<bool> mActive;
    std::size_t mOffset = 0;
};

} // namespace

Result<Value> objectValue(const Stream& stream, std::size_t entry, const Limits& limits) {
    return Mapper(stream, limits).run(entry);
}

Result<Value> decode(const std::uint8_t* data, std::size_t size, const Limits& limits) {
    Result<Stream> read = readStream(data, size, limits);
    if (!read)
        return read.error();
    const Stream& stream = read.value();
    if (stream.groups.empty())
        return Error{ErrorCode::NotAnObject, size};
    const Group& first = stream.groups.front();
    const auto* root = std::get_if<EntryRef>(&first.values.front().value);
    if (stream.strings[first.types] != "@" || !root)
        return Error{ErrorCode::NotAnObject, 0};
    return objectValue(stream, root->index, limits);
}

Result<Value> decode(const Bytes& data, const Limits& limits) {
    return decode(data.data(), data.size(), limits);
}

} // namespace perch::typedstream
