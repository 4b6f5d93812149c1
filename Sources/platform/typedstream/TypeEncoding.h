#pragma once

#include "platform/typedstream/TypedStreamResult.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace perch::typedstream {

// One type of a type-encoding string: a single letter ('i', '@', '+', ...), an array '[' of
// count elements of members[0], or a struct '{' whose fields are members (its name dropped).
struct TypeNode {
    char letter = 0;
    std::uint32_t count = 0;
    std::vector<TypeNode> members;
};

using TypeList = std::vector<TypeNode>;

// Splits a type-encoding string such as "iI", "[6c]" or "{CGSize=dd}" into its types. Refuses
// an empty string, unknown letters, unbalanced brackets, unions and nesting past maxDepth. The
// error's offset is the position inside text.
Result<TypeList> parseTypes(std::string_view text, int maxDepth);

// True for the letters whose values are compact integers or raw bytes: c C B s S i I l L q Q.
bool isIntegerLetter(char letter);

} // namespace perch::typedstream
