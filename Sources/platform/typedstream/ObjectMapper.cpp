#include "platform/typedstream/ObjectMapper.h"

#include "platform/typedstream/TypeEncoding.h"
#include "platform/typedstream/TypedStreamParser.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace perch::typedstream {

namespace {

constexpr std::string_view kNumberLetters = "cCBsSiIlLqQfd";
// Dictionaries of up to this many entries look for a repeated key among their entries.
constexpr std::size_t kLinearKeySearch = 16;
// Room made at once for the elements a container announces; past it, the container grows as
// its elements come, so that a false count costs nothing.
constexpr std::size_t kReserveAhead = 64;
// The shape of a type string of raw bytes (no type letter is '[' alone).
constexpr char kByteArray = '[';
// A dictionary value that no object of this mapping was moved into.
constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

// An array of raw bytes: "[<count>c]" or "[<count>C]".
bool isByteArrayType(std::string_view text) {
    if (text.size() < 4 || text.front() != '[' || text.back() != ']')
        return false;
    const char element = text[text.size() - 2];
    const std::string_view digits = text.substr(1, text.size() - 3);
    return (element == 'c' || element == 'C') &&
           digits.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

Result<Value> ObjectMapper::result(std::size_t end) {
    if (mError)
        return *mError;
    if (!mSawGroup)
        return Error{ErrorCode::NotAnObject, end};
    return std::move(*mRoot);
}

void ObjectMapper::fail(ErrorCode code, std::size_t offset) {
    if (!mError)
        mError = Error{code, offset};
    mArmed = false;
}

void ObjectMapper::refuseValue() {
    if (mapping())
        refuse(ErrorCode::BadContents);
}

inline bool ObjectMapper::grow(std::size_t& total, std::size_t part) {
    if (part > mLimits.maxTreeSize || total > mLimits.maxTreeSize - part) {
        refuse(ErrorCode::TreeTooLarge);
        return false;
    }
    total += part;
    return true;
}

// Grows the table geometrically: entries come one by one.
void ObjectMapper::addSlots(std::size_t entry) {
    mSlots.resize(std::max(entry + 1, 2 * mSlots.size()));
}

void ObjectMapper::sharedString(std::string_view text) {
    if (text.size() == 1)
        mShapes.push_back(text.front());
    else
        mShapes.push_back(isByteArrayType(text) ? kByteArray : 0);
}

void ObjectMapper::classEntry(std::size_t entry, std::size_t, std::string_view name,
                              std::int64_t version) {
    slot(entry) = {Slot::State::Named, false, mNames.size(), 0, 0};
    mNames.push_back({name, version, std::nullopt, nullptr});
}

void ObjectMapper::superclass(std::size_t entry, std::optional<std::size_t> superclass) {
    mNames[mSlots[entry].where].superclass = superclass;
}

void ObjectMapper::cString(std::size_t entry, std::size_t, std::string_view text) {
    slot(entry) = {Slot::State::Named, false, mNames.size(), 0, 0};
    mNames.push_back({text, 0, std::nullopt, nullptr});
}

// The Foundation class of a class whose whole chain matches, remembered for the class's next
// objects; nullptr for any other class.
const FoundationClass* ObjectMapper::matchClass(std::size_t cls) {
    const FoundationClass* first = nullptr;
    std::optional<std::size_t> link = cls;
    std::string_view expected;
    while (link) {
        const Name& entry = mNames[mSlots[*link].where];
        const FoundationClass* known = findFoundationClass(entry.text);
        if (!known || known->version != entry.version || (first && known->name != expected))
            return nullptr;
        if (!first)
            first = known;
        expected = known->superclass;
        link = entry.superclass;
    }
    if (!expected.empty() || first->kind == ClassKind::None)
        return nullptr;
    mNames[mSlots[cls].where].known = first;
    return first;
}

void ObjectMapper::beginObject(std::size_t entry, std::size_t cls, std::size_t offset) {
    if (!mapping())
        return;
    if (mDepth + 1 > static_cast<std::size_t>(mLimits.maxDepth))
        return fail(ErrorCode::TooDeep, offset);
    const FoundationClass* known = classOf(cls);
    if (!known)
        return fail(ErrorCode::UnsupportedClass, offset);
    slot(entry) = {Slot::State::Open, false, mDepth, 0, 0};
    if (mDepth == mFrames.size())
        mFrames.emplace_back();
    Frame& frame = mFrames[mDepth++];
    frame.entry = entry;
    frame.offset = offset;
    frame.kind = known->kind;
    frame.groups = 0;
    frame.count = 0;
    frame.size = 1;
    frame.letter = 0;
    // A string's text and a number's or data's value are always set before they are used.
    frame.array.clear();
    frame.dictionary.clear();
    frame.valueEntries.clear();
}

void ObjectMapper::endObject(std::size_t entry) {
    if (!mapping())
        return;
    Frame& frame = top();
    if (!complete(frame))
        return refuse(ErrorCode::BadContents);
    mSlots[entry] = {Slot::State::Finished, false, 0, 0, frame.size};
    --mDepth;
}

// Moves the value out of the frame of the object that just ended.
inline Value ObjectMapper::takeFinished() {
    Frame& frame = finished();
    switch (frame.kind) {
    case ClassKind::String:
        return Value(std::move(frame.text));
    case ClassKind::Array:
        return Value(std::move(frame.array));
    case ClassKind::Dictionary:
        return Value(std::move(frame.dictionary));
    case ClassKind::Number:
        if (frame.letter == 'f' || frame.letter == 'd')
            return frame.real;
        return frame.integer;
    case ClassKind::Data:
        return Value(std::move(frame.data));
    case ClassKind::Null:
    case ClassKind::None:
        break;
    }
    return Null{};
}

void ObjectMapper::beginGroup(std::size_t types, std::string_view) {
    const char shape = mShapes[types];
    if (mDepth == 0) {
        // Top level: only the first group is mapped, and it must hold one object.
        if (mSawGroup)
            return;
        mSawGroup = true;
        if (shape == '@')
            mArmed = true;
        else
            fail(ErrorCode::NotAnObject, 0);
        return;
    }
    if (!mapping())
        return;
    Frame& frame = top();
    if (!groupFits(frame, shape))
        return refuse(ErrorCode::BadContents);
    ++frame.groups;
}

// Whether a group of a type string of this shape may come next in the object's contents. The
// first group of an array, dictionary or data is its count, a single integer.
inline bool ObjectMapper::groupFits(const Frame& frame, char shape) {
    const std::size_t group = frame.groups;
    switch (frame.kind) {
    case ClassKind::String:
        return group == 0 && shape == '+';
    case ClassKind::Number:
        if (group == 0)
            return shape == '*';
        return group == 1 && shape == frame.letter;
    case ClassKind::Array:
        return group == 0 ? isIntegerLetter(shape) : group <= frame.count && shape == '@';
    case ClassKind::Dictionary:
        return group == 0 ? isIntegerLetter(shape) : (group - 1) / 2 < frame.count && shape == '@';
    case ClassKind::Data:
        return group == 0 ? isIntegerLetter(shape) : group == 1 && shape == kByteArray;
    case ClassKind::Null:
    case ClassKind::None:
        break;
    }
    return false;
}

// Whether the object has all the groups its class needs.
inline bool ObjectMapper::complete(const Frame& frame) {
    switch (frame.kind) {
    case ClassKind::String:
        return frame.groups == 1;
    case ClassKind::Number:
    case ClassKind::Data:
        return frame.groups == 2;
    case ClassKind::Array:
        return frame.groups >= 1 && frame.groups - 1 == frame.count;
    case ClassKind::Dictionary:
        return frame.groups >= 1 && (frame.groups - 1) % 2 == 0 &&
               (frame.groups - 1) / 2 == frame.count;
    case ClassKind::Null:
        return frame.groups == 0;
    case ClassKind::None:
        break;
    }
    return false;
}

void ObjectMapper::integer(char letter, std::int64_t value) {
    if (!mapping())
        return;
    Frame& frame = top();
    if (frame.kind == ClassKind::Number && frame.groups == 2) {
        frame.integer = {value, letter};
        return;
    }
    if (frame.kind == ClassKind::Number || frame.groups != 1)
        return refuseValue();
    // The count of an array, dictionary or data object.
    if (value < 0)
        return refuse(ErrorCode::BadLength);
    frame.count = static_cast<std::size_t>(value);
    const std::size_t room = std::min(frame.count, kReserveAhead);
    if (frame.kind == ClassKind::Array) {
        frame.array.reserve(room);
    } else if (frame.kind == ClassKind::Dictionary) {
        frame.dictionary.reserve(room);
        frame.valueEntries.reserve(room);
    }
}

void ObjectMapper::real(char letter, double value) {
    if (!mapping())
        return;
    Frame& frame = top();
    if (frame.kind != ClassKind::Number || frame.groups != 2)
        return refuseValue();
    frame.real = {value, letter};
}

void ObjectMapper::byteString(std::optional<std::string_view> bytes) {
    if (!mapping())
        return;
    Frame& frame = top();
    if (frame.kind != ClassKind::String || !bytes)
        return refuseValue();
    if (grow(frame.size, bytes->size()))
        frame.text.assign(*bytes);
}

void ObjectMapper::rawBytes(std::string_view bytes) {
    if (!mapping())
        return;
    Frame& frame = top();
    if (frame.kind != ClassKind::Data || bytes.size() != frame.count)
        return refuseValue();
    if (grow(frame.size, bytes.size()))
        frame.data.assign(bytes.begin(), bytes.end());
}

void ObjectMapper::entryReference(char letter, std::optional<std::size_t> entry) {
    if (!mapping())
        return;
    if (mDepth == 0) {
        // The first group's object, complete.
        mArmed = false;
        if (!entry)
            return fail(ErrorCode::NotAnObject, 0);
        mRoot = takeFinished();
        return;
    }
    Frame& frame = top();
    if (!entry)
        return refuseValue();
    if (letter == '*' && frame.kind == ClassKind::Number && frame.groups == 1) {
        const std::string_view type = mNames[mSlots[*entry].where].text;
        if (type.size() != 1 || kNumberLetters.find(type.front()) == std::string_view::npos)
            return refuse(ErrorCode::BadContents);
        frame.letter = type.front();
        return;
    }
    if (letter != '@' || frame.groups < 2)
        return refuseValue();
    // Objects are only mapped inside the groups of arrays and dictionaries; one still open
    // contains the object now being read.
    const Slot& element = mSlots[*entry];
    if (element.state == Slot::State::Open)
        return fail(ErrorCode::Cycle, mFrames[element.where].offset);
    if (frame.kind == ClassKind::Array)
        addElement(frame, *entry);
    else if ((frame.groups - 2) % 2 == 0) // dictionary groups alternate key and value
        addKey(frame, *entry);
    else
        addValue(frame, *entry);
}

// A copy of a mapped object's value, from where it was placed.
Value ObjectMapper::copyOf(std::size_t entry) {
    const Slot& object = mSlots[entry];
    if (object.state == Slot::State::Kept)
        return mKept[object.where];
    const Slot& holder = mSlots[object.where];
    if (holder.state == Slot::State::Open) {
        const Frame& frame = mFrames[holder.where];
        if (frame.kind == ClassKind::Array)
            return frame.array[object.position];
        const auto& [key, value] = frame.dictionary[object.position];
        return object.key ? Value(key) : value;
    }
    const Value container = copyOf(object.where);
    if (const Array* elements = container.asArray())
        return (*elements)[object.position];
    const auto& [key, value] = (*container.asDictionary())[object.position];
    return object.key ? Value(key) : value;
}

// Records where an object that just ended was moved to.
inline void ObjectMapper::place(Slot& object, const Frame& holder, std::size_t position, bool key) {
    object.state = Slot::State::Placed;
    object.key = key;
    object.where = holder.entry;
    object.position = position;
}

void ObjectMapper::addElement(Frame& frame, std::size_t entry) {
    Slot& element = mSlots[entry];
    if (!grow(frame.size, element.size))
        return;
    if (element.state != Slot::State::Finished)
        return frame.array.push_back(copyOf(entry));
    place(element, frame, frame.array.size(), false);
    frame.array.push_back(takeFinished());
}

void ObjectMapper::addKey(Frame& frame, std::size_t entry) {
    Slot& key = mSlots[entry];
    if (key.state != Slot::State::Finished) {
        const Value known = copyOf(entry);
        const std::string* text = known.asString();
        if (!text)
            return refuse(ErrorCode::NonStringKey);
        if (grow(frame.size, key.size))
            frame.pending = placeKey(frame, std::string(*text));
        return;
    }
    Frame& object = finished();
    if (object.kind != ClassKind::String)
        return refuse(ErrorCode::NonStringKey);
    if (!grow(frame.size, key.size))
        return;
    frame.pending = placeKey(frame, std::move(object.text));
    place(key, frame, frame.pending, true);
}

// The place of a key: a new entry, or the earlier entry of an equal key.
std::size_t ObjectMapper::placeKey(Frame& frame, std::string&& key) {
    auto& entries = frame.dictionary;
    if (frame.count <= kLinearKeySearch) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].first == key)
                return i;
    } else {
        if (entries.empty())
            frame.positions.clear();
        const auto [known, added] = frame.positions.emplace(key, entries.size());
        if (!added)
            return known->second;
    }
    entries.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::move(key)),
                         std::forward_as_tuple());
    frame.valueEntries.push_back(kNoEntry);
    return entries.size() - 1;
}

// Of two equal keys the later value wins, in the earlier place.
void ObjectMapper::addValue(Frame& frame, std::size_t entry) {
    Slot& value = mSlots[entry];
    if (!grow(frame.size, value.size))
        return;
    const std::size_t position = frame.pending;
    Value& target = frame.dictionary[position].second;
    // An object moved into the place a repeated key frees keeps its value for later references.
    if (const std::size_t earlier = frame.valueEntries[position]; earlier != kNoEntry) {
        Slot& displaced = mSlots[earlier];
        if (displaced.state == Slot::State::Placed && !displaced.key &&
            displaced.where == frame.entry && displaced.position == position) {
            displaced = {Slot::State::Kept, false, mKept.size(), 0, displaced.size};
            mKept.push_back(std::move(target));
        }
    }
    frame.valueEntries[position] = entry;
    if (value.state != Slot::State::Finished) {
        target = copyOf(entry);
        return;
    }
    place(value, frame, position, false);
    target = takeFinished();
}

Result<Value> mapFirstObject(const std::uint8_t* data, std::size_t size, const Limits& limits) {
    ObjectMapper mapper(limits);
    try {
        Parser(data, size, limits, mapper).run();
    } catch (const ReadFailure& failure) {
        return failure.error;
    }
    return mapper.result(size);
}

} // namespace perch::typedstream
