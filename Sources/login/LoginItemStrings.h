#pragma once

#include <string>
#include <string_view>

// The strings by which the agent knows login items. An item string is the file URL that the
// login-items list gives for an entry; the agent's reference string is its own bundle's file URL
// with one "/" appended, the form in which the list gives a bundle folder.
namespace perch::login {

// The reference string of the item whose file URL is url: url followed by "/".
std::string referenceString(std::string_view url);

// The last component and what stands before it, of a URL string read as a path string: trailing
// slashes are ignored and the slashes between the two parts count as one separator.
// "file:///A/X.app/" has the name part "X.app" and the parent part "file:///A". A string without
// a slash is its own name part and has an empty parent part; "/" is both parts of "/".
std::string_view namePart(std::string_view path);
std::string_view parentPart(std::string_view path);

// A junk item: exactly one of its parent part and its name part equals that of the reference
// string, so it is either another item in the agent's own folder or an item of the agent's name in
// another folder. The agent's own item (both parts equal) is never junk.
bool isJunkItem(std::string_view item, std::string_view reference);

} // namespace perch::login
