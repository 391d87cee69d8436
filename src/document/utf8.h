#pragma once

// UTF-8 helpers shared by the decoder and the line scanners. Internal to the document model.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "document/vector_path.h"

namespace orvane::document::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;
inline constexpr std::string_view kReplacementBytes = "\xEF\xBF\xBD";

struct Step {
    // The scalar value, or kReplacement for an ill-formed subpart.
    char32_t code_point = 0;
    // Bytes consumed: the whole sequence, or the maximal ill-formed subpart (at least 1).
    std::uint8_t length = 1;
    bool valid = true;
};

// Reads the character at `p` (p < end). An ill-formed sequence yields its maximal subpart: the
// lead byte and the continuation bytes that could still begin a well-formed sequence with it.
inline Step next(const unsigned char* p, const unsigned char* end) {
    const unsigned char lead = p[0];
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::uint8_t need = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        value = lead & 0x0F;
        if (lead == 0xE0) {
            low = 0xA0; // no overlong forms
        } else if (lead == 0xED) {
            high = 0x9F; // no surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        value = lead & 0x07;
        if (lead == 0xF0) {
            low = 0x90; // no overlong forms
        } else if (lead == 0xF4) {
            high = 0x8F; // nothing above U+10FFFF
        }
    } else {
        return {kReplacement, 1, false};
    }
    std::uint8_t length = 1;
    for (std::uint8_t i = 0; i < need; ++i) {
        if (p + length >= end) {
            return {kReplacement, length, false};
        }
        const unsigned char c = p[length];
        if (c < low || c > high) {
            return {kReplacement, length, false};
        }
        value = (value << 6) | (c & 0x3F);
        ++length;
        low = 0x80;
        high = 0xBF;
    }
    return {value, length, true};
}

// The length of the longest prefix of [p, end) that is well-formed UTF-8.
std::size_t valid_prefix_length(const unsigned char* p, const unsigned char* end,
                                VectorPath path = VectorPath::Best);

// A point up to which [p, end) is known to be well-formed, found with vector instructions where
// the processor has them; it lies at a character boundary and is `p` when nothing is known.
// Everything behind it still has to be checked one character at a time.
const unsigned char* fast_valid_prefix(const unsigned char* p, const unsigned char* end,
                                       VectorPath path = VectorPath::Best);

// Reads the character that ends at `end` (begin < end). Bytes that do not end a well-formed
// sequence come back one at a time as ill-formed.
inline Step previous(const unsigned char* begin, const unsigned char* end) {
    const unsigned char last = end[-1];
    if (last < 0x80) {
        return {last, 1, true};
    }
    const unsigned char* lead = end - 1;
    while (lead > begin && end - lead < 4 && (*lead & 0xC0) == 0x80) {
        --lead;
    }
    const Step step = next(lead, end);
    if (step.valid && lead + step.length == end) {
        return step;
    }
    return {kReplacement, 1, false};
}

} // namespace orvane::document::utf8
