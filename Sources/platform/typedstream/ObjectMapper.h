#pragma once

#include "platform/core/Value.h"
#include "platform/typedstream/FoundationClasses.h"
#include "platform/typedstream/TypedStreamLimits.h"
#include "platform/typedstream/TypedStreamResult.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace perch::typedstream {

// A sink for the parser (see TypedStreamParser.h) that maps the object of the first top-level
// group onto a value as it is read. Each Foundation object becomes a value when it ends and is
// moved into the array or dictionary that holds it; a later reference to it copies it from
// there, its expanded size counted at every use. Later groups are left to the parser to check.
//
// The first mapping error is kept and everything after it ignored, so that an error of the
// stream itself, found later, still wins. Errors are placed at the start of the object at fault.
// Views handed to the mapper must stay valid until result().
class ObjectMapper {
public:
    explicit ObjectMapper(const Limits& limits) : mLimits(limits) {}

    // The mapped object, or why there is none; end is where the stream ends.
    Result<Value> result(std::size_t end);
    // True once a mapping error is kept.
    bool failed() const { return mError.has_value(); }

    void header(bool, std::int64_t) {}
    void sharedString(std::string_view text);
    void classEntry(std::size_t entry, std::size_t, std::string_view name, std::int64_t version);
    void superclass(std::size_t entry, std::optional<std::size_t> superclass);
    void cString(std::size_t entry, std::size_t, std::string_view text);
    void beginObject(std::size_t entry, std::size_t cls, std::size_t offset);
    void endObject(std::size_t entry);
    void beginGroup(std::size_t types, std::string_view);
    void endGroup() {}
    void beginCompound(char) { refuseValue(); }
    void endCompound() {}

    void integer(char letter, std::int64_t value);
    void real(char letter, double value);
    void byteString(std::optional<std::string_view> bytes);
    void stringReference(char, std::optional<std::size_t>) { refuseValue(); }
    void entryReference(char letter, std::optional<std::size_t> entry);
    void ignored() { refuseValue(); }
    void rawBytes(std::string_view bytes);

private:
    // Where one entry of the object table stands.
    struct Slot {
        enum class State : std::uint8_t {
            Unknown,
            Named,    // a class or C string: mNames[where]
            Open,     // an object being read: mFrames[where]
            Finished, // an object just ended: its frame, just above the open ones
            Placed,   // an object inside the object `where`, at `position`
            Kept,     // an object in mKept[where]
        };
        State state = State::Unknown;
        bool key = false; // placed as a dictionary key
        std::size_t where = 0;
        std::size_t position = 0;
        std::size_t size = 0; // a mapped object's size, shared objects expanded
    };

    // A class (name, version, superclass) or a C string (its text).
    struct Name {
        std::string_view text;
        std::int64_t version = 0;
        std::optional<std::size_t> superclass;
        const FoundationClass* known = nullptr; // a class whose whole chain matched
    };

    // An object being read.
    struct Frame {
        std::size_t entry = 0;
        std::size_t offset = 0;
        ClassKind kind = ClassKind::None;
        std::size_t groups = 0; // groups begun
        std::size_t count = 0;  // the element count of an array, dictionary or data
        std::size_t size = 1;
        char letter = 0;  // a number's type letter
        std::string text; // a string's bytes
        Integer integer;  // a number's value, for an integer's letter
        Real real;        // a number's value, for a real's letter
        Bytes data;       // a data object's bytes
        Array array;
        Dictionary dictionary;
        std::size_t pending = 0;               // the dictionary place awaiting its value
        std::vector<std::size_t> valueEntries; // the object behind each dictionary value
        std::unordered_map<std::string, std::size_t> positions; // keys of large dictionaries
    };

    bool mapping() const { return mArmed; }
    Frame& top() { return mFrames[mDepth - 1]; }
    // The object that just ended: its frame stays as it was until the next object begins.
    Frame& finished() { return mFrames[mDepth]; }
    void fail(ErrorCode code, std::size_t offset);
    void refuse(ErrorCode code) { fail(code, top().offset); }
    void refuseValue();
    bool grow(std::size_t& total, std::size_t part);
    Slot& slot(std::size_t entry) {
        if (entry >= mSlots.size())
            addSlots(entry);
        return mSlots[entry];
    }
    void addSlots(std::size_t entry);
    // The Foundation class of an object's class; nullptr for any other class.
    const FoundationClass* classOf(std::size_t cls) {
        const Name& name = mNames[mSlots[cls].where];
        return name.known ? name.known : matchClass(cls);
    }
    const FoundationClass* matchClass(std::size_t cls);
    static bool groupFits(const Frame& frame, char shape);
    static bool complete(const Frame& frame);
    Value takeFinished();
    Value copyOf(std::size_t entry);
    static void place(Slot& object, const Frame& holder, std::size_t position, bool key);
    void addElement(Frame& frame, std::size_t entry);
    void addKey(Frame& frame, std::size_t entry);
    static std::size_t placeKey(Frame& frame, std::string&& key);
    void addValue(Frame& frame, std::size_t entry);

    const Limits& mLimits;
    std::vector<Slot> mSlots;
    std::vector<Name> mNames;
    // What each entry of the string table is as a type string: its letter when it has one,
    // kByteArray for an array of raw bytes, 0 for anything else.
    std::vector<char> mShapes;
    std::vector<Frame> mFrames; // mFrames[0, mDepth) are open, innermost last; mFrames[mDepth]
                                // holds the object that just ended
    std::size_t mDepth = 0;
    std::vector<Value> mKept; // values pushed out of a dictionary by a repeated key
    bool mSawGroup = false;
    bool mArmed = false; // inside the first group, while its object is read and no error kept
    std::optional<Error> mError;
    std::optional<Value> mRoot;
};

// Reads a whole stream with the mapper as the parser's sink (here, so that the mapper's handlers
// can be inlined into the parser) and answers the mapped object.
Result<Value> mapFirstObject(const std::uint8_t* data, std::size_t size, const Limits& limits);

} // namespace perch::typedstream
