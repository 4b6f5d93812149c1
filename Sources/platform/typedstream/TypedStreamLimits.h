#pragma once

#include <cstddef>

namespace perch::typedstream {

// Bounds on what a decoder accepts; input past any of them is refused with an error. The
// defaults are generous for settings records and small documents.
struct Limits {
    // Bytes of input.
    std::size_t maxInputSize = 16u * 1024u * 1024u;
    // Objects nested in objects, plus arrays and structs nested in type strings.
    int maxDepth = 256;
    // Items read from the stream: every value (each element of arrays and structs included),
    // every object, class, C string and shared string, and every letter of a type string parsed.
    // This bounds the reader's work and memory whatever the input.
    std::size_t maxItems = 1u << 20;
    // Size of the decoded tree with every shared reference expanded: one per value plus the
    // bytes of every string and data value.
    std::size_t maxTreeSize = 1u << 24;
};

} // namespace perch::typedstream
