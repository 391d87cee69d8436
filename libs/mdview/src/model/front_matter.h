#pragma once

// The front-matter rule shared with the document model: a "---" first line and a "---" or
// "..." line within the next lines close a metadata block at the top of the document.

#include <cstdint>
#include <optional>
#include <string_view>

namespace mdview {

struct FrontMatterSpan {
    std::uint32_t closing_line = 0; // index of the closing line
    std::uint64_t body_start = 0;   // first byte of the line after the opening line
    std::uint64_t body_end = 0;     // first byte of the closing line
    std::uint64_t end = 0;          // first byte after the closing line's line end
};

std::optional<FrontMatterSpan> find_front_matter(std::string_view markdown);

} // namespace mdview
