/*
 * Maps a scanner option's name to a button status number, or to 0 when the name is not recognised.
 * The name is lowered, freed of a leading or trailing "button" with one separator, then looked up
 * among the fixed names and last read as a number.
 */
#include "SaneButtons.h"

#include <array>
#include <charconv>
#include <string>
#include <utility>

namespace perch::sane {
namespace {

constexpr std::array<std::pair<std::string_view, std::uint32_t>, 9> kNamedButtons{{
    {"scan", 1},
    {"copy", 2},
    {"email", 3},
    {"file", 4},
    {"pdf", 5},
    {"ocr", 6},
    {"fax", 7},
    {"start", 8},
    {"extra", 9},
}};

// Keeps numbered buttons at 100 to 199, apart from the named ones and from 0.
constexpr std::uint32_t kNumberedBase = 100;
constexpr unsigned kMaxNumber = 99;
constexpr std::string_view kButton = "button";
// Longer names are no button name we know, and are not worth lowering.
constexpr std::size_t kMaxNameLength = 32;

bool isSeparator(char c) { return c == '-' || c == '_' || c == ' '; }

std::string_view dropSeparatorAtFront(std::string_view text) {
    if (!text.empty() && isSeparator(text.front()))
        text.remove_prefix(1);
    return text;
}

std::string_view dropSeparatorAtBack(std::string_view text) {
    if (!text.empty() && isSeparator(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::uint32_t buttonStatusForOption(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameLength)
        return 0;
    std::string lowered(name);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    // A view into lowered, which must outlive it.
    std::string_view word = lowered;
    bool hadButtonWord = false;
    // "scan-button" becomes "scan" and gives 1; "Button-3" becomes "3" and gives 103.
    if (word.starts_with(kButton)) {
        word = dropSeparatorAtFront(word.substr(kButton.size()));
        hadButtonWord = true;
    } else if (word.ends_with(kButton)) {
        word = dropSeparatorAtBack(word.substr(0, word.size() - kButton.size()));
        hadButtonWord = true;
    }
    for (const auto& [buttonName, status] : kNamedButtons)
        if (word == buttonName)
            return status;
    unsigned number = 0;
    const char* end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(word.data(), end, number);
    // The whole rest must be digits, and a bare "3" without the button word gives 0. Only one
    // separator is dropped, so "button--3" leaves "-3", which from_chars refuses for an unsigned
    // number.
    if (hadButtonWord && !word.empty() && error == std::errc() && stop == end &&
        number <= kMaxNumber)
        return kNumberedBase + number;
    return 0;
}

} // namespace perch::sane
