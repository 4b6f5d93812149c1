/*
 * Builds byte strings from annotated hex and turns decoded values back into text, so that tests
 * can compare both sides as literals. stream() puts a fixed header, itself written in the notation
 * of hex(), before a body. render() walks a Value recursively, containers calling it again for
 * their elements. sample() reads files below the compile-time folder PERCH_SAMPLES_DIR, and
 * haveSamples() tells whether that folder exists.
 */
#include "TypedStreamTestUtil.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace perch::typedstream::test {

Bytes hex(std::string_view text) {
    Bytes out;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == ' ' || c == '\n' || c == '|') {
            ++i;
        } else if (c == '"') {
            // Quoted text is copied as it stands: there is no escape, so a quote cannot be part of
            // it, and spaces inside the quotes count.
            const std::size_t end = text.find('"', i + 1);
            if (end == std::string_view::npos)
                throw std::invalid_argument("unterminated quote in test bytes");
            out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                       text.begin() + static_cast<std::ptrdiff_t>(end));
            i = end + 1;
        } else {
            unsigned value = 0;
            const auto [next, error] =
                std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
            // from_chars stops at the first character that is no hex digit: for "4g" it succeeds
            // with 4 but ends one character early, which the second test catches.
            if (error != std::errc() || next != text.data() + i + 2)
                throw std::invalid_argument("bad hex in test bytes: " +
                                            std::string(text.substr(i)));
            out.push_back(static_cast<std::uint8_t>(value));
            i += 2;
        }
    }
    return out;
}

Bytes stream(std::string_view body) {
    Bytes out = hex(R"(04 0b "streamtyped" 81 e8 03)");
    const Bytes rest = hex(body);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

bool haveSamples() { return std::filesystem::is_directory(PERCH_SAMPLES_DIR); }

std::optional<Bytes> sample(const std::string& relativePath) {
    std::ifstream file(std::string(PERCH_SAMPLES_DIR) + "/" + relativePath, std::ios::binary);
    if (!file)
        return std::nullopt;
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

namespace {

std::string number(double value) {
    char buffer[64];
    // Without a precision to_chars gives the shortest text that reads back as the same double, so
    // -9000000000 becomes -9e+09 while 21692800 stays as it is.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

} // namespace

std::string render(const Value& value) {
    if (const bool* b = value.asBoolean())
        return *b ? "true" : "false";
    if (const Integer* i = value.asInteger()) {
        // The value is held signed, so a 'Q' of -3 prints as 2^64 - 3 = 18446744073709551613.
        if (i->objCType == 'Q')
            return std::to_string(static_cast<std::uint64_t>(i->value)) + 'Q';
        return std::to_string(i->value) + i->objCType;
    }
    if (const Real* r = value.asReal())
        return number(r->value) + r->objCType;
    if (const std::string* s = value.asString())
        return '"' + *s + '"';
    if (const Bytes* data = value.asData()) {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string out = "<";
        for (std::uint8_t b : *data)
            out += {kDigits[b >> 4], kDigits[b & 15]};
        return out + ">";
    }
    if (const Array* array = value.asArray()) {
        std::string out = "[";
        // Before the first element the text is just the opening bracket, so a size above 1 means a
        // comma is due.
        for (const Value& element : *array)
            out += (out.size() > 1 ? ", " : "") + render(element);
        return out + "]";
    }
    if (const Dictionary* dict = value.asDictionary()) {
        std::string out = "{";
        for (const auto& [key, element] : *dict)
            out += (out.size() > 1 ? ", \"" : "\"") + key + "\": " + render(element);
        return out + "}";
    }
    return "null";
}

} // namespace perch::typedstream::test
