/*
 * Parses type-encoding strings by recursive descent. One cursor moves over the text; each step
 * reads one type there and appends a node to its caller's list, and a bracket recurses into the
 * members of a new node. The first failure records the cursor as the error's offset and returns
 * false through every level, so no partial list gets out.
 */
#include "platform/typedstream/TypeEncoding.h"

#include <string_view>

namespace perch::typedstream {

namespace {

constexpr std::string_view kIntegerLetters = "cCBsSiIlLqQ";
// Every single-letter type the stream can hold: numbers, byte strings, C strings, atoms,
// selectors, classes, objects and the ignored field.
constexpr std::string_view kSimpleLetters = "cCBsSiIlLqQfd+*%:#@!";
// Array counts above this are refused as malformed.
constexpr std::uint64_t kMaxArrayCount = 0xFFFFFFFFu;

class TypeParser {
public:
    TypeParser(std::string_view text, int maxDepth) : mText(text), mMaxDepth(maxDepth) {}

    Result<TypeList> run() {
        TypeList types;
        if (mText.empty())
            return Error{ErrorCode::BadTypeString, 0};
        while (mPos < mText.size()) {
            if (!parseOne(types, 1))
                return mError;
        }
        return types;
    }

private:
    bool fail(ErrorCode code) {
        mError = Error{code, mPos};
        return false;
    }

    bool parseOne(TypeList& into, int depth) {
        if (mPos >= mText.size())
            return fail(ErrorCode::BadTypeString);
        const char letter = mText[mPos];
        if (kSimpleLetters.find(letter) != std::string_view::npos) {
            ++mPos;
            into.push_back(TypeNode{letter, 0, {}});
            return true;
        }
        if (letter == '[' || letter == '{') {
            // Only brackets are checked, and before the cursor moves, so the offset is that of the
            // bracket too deep. With maxDepth 2, "[2[3c]]" passes although its letter is at depth
            // 3, while a third nested bracket is refused.
            if (depth > mMaxDepth)
                return fail(ErrorCode::TooDeep);
            ++mPos;
            return letter == '[' ? parseArray(into, depth) : parseStruct(into, depth);
        }
        if (letter == '(' || letter == 'b' || letter == '^')
            return fail(ErrorCode::UnsupportedType);
        return fail(ErrorCode::BadTypeString);
    }

    // After '[': decimal count, one element type, ']'.
    bool parseArray(TypeList& into, int depth) {
        std::uint64_t count = 0;
        const std::size_t digitsStart = mPos;
        while (mPos < mText.size() && mText[mPos] >= '0' && mText[mPos] <= '9') {
            count = count * 10 + static_cast<std::uint64_t>(mText[mPos] - '0');
            // Tested after each digit, so count is at most 4294967295 before the next
            // multiplication: it cannot overflow 64 bits, and it fits the node's 32-bit field.
            // "4294967296" is refused at its last digit.
            if (count > kMaxArrayCount)
                return fail(ErrorCode::BadTypeString);
            ++mPos;
        }
        if (mPos == digitsStart)
            return fail(ErrorCode::BadTypeString);
        TypeNode node{'[', static_cast<std::uint32_t>(count), {}};
        if (!parseOne(node.members, depth + 1))
            return false;
        // An array takes exactly one element type: "[2ci]" fails at the 'i'.
        if (mPos >= mText.size() || mText[mPos] != ']')
            return fail(ErrorCode::BadTypeString);
        ++mPos;
        into.push_back(std::move(node));
        return true;
    }

    // After '{': an optional "name=", the field types, '}'.
    bool parseStruct(TypeList& into, int depth) {
        // The search stops at brackets too, so an '=' inside a nested struct is not taken for this
        // one's: in "{d{A=i}}" it meets the inner '{' first, and 'd' is read as a field.
        const std::size_t nameEnd = mText.find_first_of("={}[]()", mPos);
        if (nameEnd != std::string_view::npos && mText[nameEnd] == '=')
            mPos = nameEnd + 1;
        TypeNode node{'{', 0, {}};
        while (mPos < mText.size() && mText[mPos] != '}') {
            if (!parseOne(node.members, depth + 1))
                return false;
        }
        if (mPos >= mText.size())
            return fail(ErrorCode::BadTypeString);
        ++mPos;
        into.push_back(std::move(node));
        return true;
    }

    std::string_view mText;
    int mMaxDepth;
    std::size_t mPos = 0;
    Error mError{ErrorCode::BadTypeString, 0};
};

} // namespace

Result<TypeList> parseTypes(std::string_view text, int maxDepth) {
    return TypeParser(text, maxDepth).run();
}

bool isIntegerLetter(char letter) {
    // The mapper stores 0 for a type string that is neither a single letter nor a byte array, so 0
    // must not pass as an integer.
    return letter != 0 && kIntegerLetters.find(letter) != std::string_view::npos;
}

} // namespace perch::typedstream
