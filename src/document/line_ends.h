#pragma once

// Line-end counts shared by decoding and encoding. Internal to the document model.

#include <cstdint>
#include <string_view>

#include "document/vector_path.h"

namespace orvane::document {

struct LineEndCounts {
    // LF characters, the LF of each CR LF included.
    std::uint64_t lf = 0;
    // CR LF pairs.
    std::uint64_t crlf = 0;
};

LineEndCounts count_line_ends(std::string_view text, VectorPath path = VectorPath::Best);

} // namespace orvane::document
