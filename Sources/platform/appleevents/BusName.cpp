#include "platform/appleevents/BusName.h"

#include <algorithm>

namespace perch {
namespace {

constexpr std::size_t kMaxBusNameLength = 255;
// The first element of every escaped name; no identifier that keeps its name starts with it.
constexpr std::string_view kEscapedPrefix = "_.";
constexpr char kHexDigits[] = "0123456789abcdef";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isLetterOrHyphen(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

bool isNameCharacter(char c) { return isLetterOrHyphen(c) || isDigit(c) || c == '_'; }

// Calls f on each dot-separated element of text, empty ones included.
template <typename F> void forEachElement(std::string_view text, F f) {
    for (;;) {
        const std::size_t dot = text.find('.');
        f(text.substr(0, dot));
        if (dot == std::string_view::npos)
            return;
        text.remove_prefix(dot + 1);
    }
}

bool isValidBusName(std::string_view name) {
    if (name.empty() || name.size() > kMaxBusNameLength)
        return false;
    std::size_t elements = 0;
    bool valid = true;
    forEachElement(name, [&](std::string_view element) {
        ++elements;
        valid = valid && !element.empty() && !isDigit(element.front()) &&
                std::all_of(element.begin(), element.end(), isNameCharacter);
    });
    return valid && elements >= 2;
}

bool keepsItsName(std::string_view identifier) {
    return isValidBusName(identifier) && !identifier.starts_with(kEscapedPrefix);
}

void appendEscapedElement(std::string& out, std::string_view element) {
    if (element.empty()) {
        out += '_';
        return;
    }
    for (std::size_t i = 0; i < element.size(); ++i) {
        const char c = element[i];
        if (isLetterOrHyphen(c) || (isDigit(c) && i > 0)) {
            out += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out += '_';
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0xf];
        }
    }
}

int hexValue(char c) {
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Undoes appendEscapedElement over a whole dot-separated text. Any text that the escaping cannot
// have produced is caught by the caller's comparison of the forms.
std::optional<std::string> unescape(std::string_view escaped) {
    std::string out;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '_') {
            out += escaped[i];
            continue;
        }
        if (i + 2 < escaped.size() && hexValue(escaped[i + 1]) >= 0 &&
            hexValue(escaped[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(escaped[i + 1]) * 16 + hexValue(escaped[i + 2]));
            i += 2;
            continue;
        }
        const bool emptyElement =
            (i == 0 || escaped[i - 1] == '.') && (i + 1 == escaped.size() || escaped[i + 1] == '.');
        if (!emptyElement)
            return std::nullopt;
    }
    return out;
}

} // namespace

std::optional<QString> busNameForBundleIdentifier(std::string_view identifier) {
    if (keepsItsName(identifier))
        return QString::fromLatin1(identifier.data(), static_cast<qsizetype>(identifier.size()));
    // Escaping never shortens an element, so a long identifier is refused before it is escaped.
    if (identifier.size() > kMaxBusNameLength - kEscapedPrefix.size())
        return std::nullopt;
    std::string name(kEscapedPrefix);
    forEachElement(identifier, [&](std::string_view element) {
        // Every escaped element takes at least one character, so only the first finds the prefix.
        if (name.size() > kEscapedPrefix.size())
            name += '.';
        appendEscapedElement(name, element);
    });
    if (name.size() > kMaxBusNameLength)
        return std::nullopt;
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

std::optional<std::string> bundleIdentifierForBusName(QStringView name) {
    if (name.size() > static_cast<qsizetype>(kMaxBusNameLength))
        return std::nullopt;
    std::string ascii;
    for (const QChar c : name) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
        ascii += static_cast<char>(c.unicode());
    }
    if (!ascii.starts_with(kEscapedPrefix)) {
        if (keepsItsName(ascii))
            return ascii;
        return std::nullopt;
    }
    const auto identifier = unescape(std::string_view(ascii).substr(kEscapedPrefix.size()));
    // Only the form that the escaping itself produces maps back.
    if (!identifier || busNameForBundleIdentifier(*identifier) != QString::fromLatin1(ascii))
        return std::nullopt;
    return identifier;
}

} // namespace perch
