/*
 * Converts between property lists, XML or binary, and Value trees by way of libplist's node tree.
 * Reading runs from bytes through a check of binary input to libplist and then fromNode(), which
 * copies the nodes into Values. Writing builds nodes with toNode() and lets libplist serialize
 * them. The node tree is owned by its root and is freed after the conversion, so Values must hold
 * copies and no pointers into it.
 */
#include "platform/core/PropertyList.h"

#include "platform/core/OutsideFile.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace perch::plist {
namespace {

// unique_ptr does not call this for a null pointer, so an owner of a failed parse frees nothing.
struct PlistFree {
    void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// The root has depth 0 and children one more than their parent. The limit bounds the recursion,
// and passing it anywhere makes the whole conversion fail, since containers pass a child's failure
// up.
std::optional<Value> fromNode(plist_t node, int depth) {
    if (!node || depth > kMaxDepth)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return Value(b != 0);
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        // Keeps the 64 bits as they are: an unsigned 18446744073709551615 becomes -1, and toNode's
        // opposite cast gives the same bits back.
        return Value::integer(static_cast<std::int64_t>(u));
    }
    case PLIST_UID: {
        uint64_t u = 0;
        plist_get_uid_val(node, &u);
        // Becomes a plain integer, so toXml and toBinary write it as a number and not as a UID.
        return Value::integer(static_cast<std::int64_t>(u));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return Value::real(d);
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // A date turns into seconds with a fraction: 10 s and 500000 µs give 10.5. Written again,
        // it is a real and no longer a date.
        return Value::real(sec + usec / 1e6);
    }
    case PLIST_STRING: {
        // By its own length: a string may hold NUL bytes, which plist_get_string_val refuses
        // with an assertion.
        uint64_t length = 0;
        const char* s = plist_get_string_ptr(node, &length);
        return Value(std::string(s ? s : "", s ? length : 0));
    }
    case PLIST_KEY: {
        char* s = nullptr;
        plist_get_key_val(node, &s);
        std::string text = s ? s : "";
        // libplist hands out a copy of the key that the caller must free; the same goes for the
        // data buffer and the dictionary keys below.
        std::free(s);
        return Value(std::move(text));
    }
    case PLIST_DATA: {
        char* d = nullptr;
        uint64_t len = 0;
        plist_get_data_val(node, &d, &len);
        // With a null d both ends of the range are null, which gives empty Bytes.
        Bytes bytes(reinterpret_cast<const std::uint8_t*>(d),
                    reinterpret_cast<const std::uint8_t*>(d) + (d ? len : 0));
        std::free(d);
        return Value(std::move(bytes));
    }
    case PLIST_ARRAY: {
        Array array;
        const uint32_t n = plist_array_get_size(node);
        array.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            auto item = fromNode(plist_array_get_item(node, i), depth + 1);
            if (!item)
                return std::nullopt;
            array.push_back(std::move(*item));
        }
        return Value(std::move(array));
    }
    case PLIST_DICT: {
        Dictionary dict;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        // Set only when the iteration reaches its end. A child that fails leaves it empty, and
        // both ways out of the loop still free the iterator.
        std::optional<Value> result;
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            // A null item marks the end, not an error, so an empty dictionary gives an empty
            // Dictionary.
            if (!item) {
                std::free(key);
                result = Value(std::move(dict));
                break;
            }
            auto value = fromNode(item, depth + 1);
            std::string k = key ? key : "";
            std::free(key);
            if (!value)
                break;
            // Appended in the order libplist iterates, without a search for an equal key.
            dict.emplace_back(std::move(k), std::move(*value));
        }
        std::free(it);
        return result;
    }
    default:
        return std::nullopt;
    }
}

// Returns a new node that the caller owns. Adding a child to an array or dictionary hands it over
// to that container, so freeing the root frees the tree.
plist_t toNode(const Value& value) {
    switch (value.type()) {
    case Value::Type::Boolean:
        return plist_new_bool(*value.asBoolean());
    case Value::Type::Integer:
        return plist_new_uint(static_cast<uint64_t>(value.asInteger()->value));
    case Value::Type::Real:
        return plist_new_real(value.asReal()->value);
    case Value::Type::String:
        return plist_new_string(value.asString()->c_str());
    case Value::Type::Data: {
        const Bytes& d = *value.asData();
        return plist_new_data(reinterpret_cast<const char*>(d.data()), d.size());
    }
    case Value::Type::Array: {
        plist_t array = plist_new_array();
        for (const Value& item : *value.asArray())
            plist_array_append_item(array, toNode(item));
        return array;
    }
    case Value::Type::Dictionary: {
        plist_t dict = plist_new_dict();
        for (const auto& [k, v] : *value.asDictionary())
            plist_dict_set_item(dict, k.c_str(), toNode(v));
        return dict;
    }
    case Value::Type::Null:
        break;
    }
    // Property lists have no null; an empty string stands in.
    return plist_new_string("");
}

// Bytes 01 02 give 258. With a count of at most 8 nothing is shifted out.
std::uint64_t bigEndian(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// Whether a property list may be given to libplist. Not a binary one with a UTF-16 string that
// holds U+0000: libplist 2.2 stops the process with an assertion when it reads such a string as a
// dictionary key. Objects are found as libplist finds them; what is malformed otherwise, libplist
// refuses itself. Objects that overlap, which no well-formed list has, are refused too, so that
// the scan reads each byte at most once.
bool readableByLibplist(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kTrailerSize = 32;
    // XML and anything too short to hold the header and trailer has no binary objects to scan and
    // goes straight to libplist.
    if (size < 8 + kTrailerSize || std::memcmp(data, "bplist00", 8) != 0)
        return true;
    const std::size_t end = size - kTrailerSize;
    const std::uint8_t* trailer = data + end;
    const std::size_t offsetSize = trailer[6];
    const std::uint64_t objects = bigEndian(trailer + 8, 8);
    const std::uint64_t table = bigEndian(trailer + 24, 8);
    // Dividing the room left, instead of multiplying objects by offsetSize, cannot overflow; it
    // ensures that the whole offset table lies before the trailer.
    if (offsetSize == 0 || offsetSize > 8 || table >= end || objects > (end - table) / offsetSize)
        return true;
    std::uint64_t scanned = 0;
    for (std::uint64_t i = 0; i < objects; ++i) {
        const std::uint64_t offset = bigEndian(data + table + i * offsetSize, offsetSize);
        // The high four bits give the object's type and the low four its length, so other types
        // are skipped here.
        if (offset >= end || data[offset] >> 4 != 0x6)
            continue;
        std::uint64_t start = offset + 1;
        std::uint64_t count = data[offset] & 0x0F;
        if (count == 0x0F) {
            // A length of 15 means that the real one follows as an integer object. For 6F 11 01
            // 00, lengthSize is 1 << 1 = 2, count is 256 and the text starts 3 bytes further on.
            // Reading data[start] stays in bounds even when start equals end, as the trailer
            // follows.
            const std::size_t lengthSize = std::size_t(1) << (data[start] & 0x0F);
            if (data[start] >> 4 != 0x1 || lengthSize > 8 || lengthSize >= end - start)
                continue;
            count = bigEndian(data + start + 1, lengthSize);
            start += 1 + lengthSize;
        }
        // Caps a false count at the bytes that remain, so the loop below cannot run past the data.
        const std::uint64_t units = std::min<std::uint64_t>(count, (size - start) / 2);
        scanned += units;
        // Bounds the work when many offsets name one string. In a 1000-byte file with a 400-unit
        // string, the total runs 400, 800, 1200, and the third mention is refused.
        if (scanned > size)
            return false;
        // Steps by whole units: 01 00 00 41 has two zero bytes side by side but no zero unit, and
        // passes.
        for (std::uint64_t unit = 0; unit < units; ++unit)
            if (data[start + 2 * unit] == 0 && data[start + 2 * unit + 1] == 0)
                return false;
    }
    return true;
}

} // namespace

std::optional<Value> parse(const void* data, std::size_t size) {
    // libplist takes a 32-bit size, so a larger one would be cut by the cast below.
    if (!data || size == 0 || size > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    if (!readableByLibplist(static_cast<const std::uint8_t*>(data), size))
        return std::nullopt;
    plist_t root = nullptr;
    // The return value is not needed: if parsing fails root stays null, and fromNode turns that
    // into nullopt.
    plist_from_memory(static_cast<const char*>(data), static_cast<uint32_t>(size), &root);
    PlistPtr owner(root);
    return fromNode(root, 0);
}

std::optional<Value> readFile(const std::string& path) {
    const auto bytes = readOutsideFile(path, kMaxFileSize);
    if (!bytes || bytes->empty())
        return std::nullopt;
    return parse(bytes->data(), bytes->size());
}

std::string toXml(const Value& value) {
    PlistPtr node(toNode(value));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node.get(), &xml, &length);
    // Copied by length before libplist's buffer is released; a failed conversion gives an empty
    // string.
    std::string out(xml ? xml : "", xml ? length : 0);
    plist_to_xml_free(xml);
    return out;
}

Bytes toBinary(const Value& value) {
    PlistPtr node(toNode(value));
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(node.get(), &bin, &length);
    // As in toXml, a null buffer gives an empty result.
    Bytes out(reinterpret_cast<const std::uint8_t*>(bin),
              reinterpret_cast<const std::uint8_t*>(bin) + (bin ? length : 0));
    plist_to_bin_free(bin);
    return out;
}

} // namespace perch::plist
