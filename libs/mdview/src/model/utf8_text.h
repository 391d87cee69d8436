#pragma once

// Small UTF-8 helpers of the model builder and the mapping.

#include <cstdint>
#include <string>
#include <string_view>

namespace mdview::utf8 {

inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

constexpr bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// True when offset is 0, the end, or the start of a character (not a continuation byte).
inline bool is_boundary(std::string_view text, std::uint64_t offset) {
    return offset == 0 || offset >= text.size() ||
           !is_continuation(static_cast<unsigned char>(text[offset]));
}

// True when text is well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool is_valid(std::string_view text);

// Appends text with every ill-formed sequence replaced by U+FFFD (one per maximal subpart).
void append_sanitized(std::string& out, std::string_view text);

// Appends the UTF-8 encoding of code_point; invalid scalar values give U+FFFD.
void append_code_point(std::string& out, std::uint32_t code_point);

} // namespace mdview::utf8
