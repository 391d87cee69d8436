#include "document/utf8.h"

#include <bit>
#include <cstring>

namespace orvane::document::utf8 {
namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080u;

bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The index of the first byte with its high bit set in an 8-byte word loaded from memory;
// `high` is the word masked with kHighBits and not zero.
std::size_t first_high_byte(std::uint64_t high) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::size_t>(std::countr_zero(high)) / 8;
    } else {
        return static_cast<std::size_t>(std::countl_zero(high)) / 8;
    }
}

// Skips ASCII bytes eight at a time; returns the first byte at or after `p` that is not ASCII,
// or `end`.
const unsigned char* skip_ascii(const unsigned char* p, const unsigned char* end) {
    while (end - p >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, 8);
        const std::uint64_t high = word & kHighBits;
        if (high != 0) {
            return p + first_high_byte(high);
        }
        p += 8;
    }
    while (p < end && *p < 0x80) {
        ++p;
    }
    return p;
}

// The length of the well-formed multi-byte sequence at `p`, or 0.
std::size_t sequence_length(const unsigned char* p, const unsigned char* end) {
    const unsigned char lead = p[0];
    const std::ptrdiff_t left = end - p;
    if (lead < 0xC2) {
        return 0; // a continuation byte or an overlong two-byte lead
    }
    if (lead < 0xE0) {
        return left >= 2 && is_continuation(p[1]) ? 2 : 0;
    }
    if (lead < 0xF0) {
        if (left < 3 || !is_continuation(p[2])) {
            return 0;
        }
        const unsigned char second = p[1];
        const bool ok = lead == 0xE0   ? (second >= 0xA0 && second <= 0xBF)
                        : lead == 0xED ? (second >= 0x80 && second <= 0x9F)
                                       : is_continuation(second);
        return ok ? 3 : 0;
    }
    if (lead > 0xF4 || left < 4 || !is_continuation(p[2]) || !is_continuation(p[3])) {
        return 0;
    }
    const unsigned char second = p[1];
    const bool ok = lead == 0xF0   ? (second >= 0x90 && second <= 0xBF)
                    : lead == 0xF4 ? (second >= 0x80 && second <= 0x8F)
                                   : is_continuation(second);
    return ok ? 4 : 0;
}

} // namespace

std::size_t valid_prefix_length(const unsigned char* p, const unsigned char* end, VectorPath path) {
    const unsigned char* const begin = p;
    p = fast_valid_prefix(p, end, path);
    for (;;) {
        p = skip_ascii(p, end);
        // Runs of multi-byte characters (CJK text) stay in this inner loop.
        while (p < end && *p >= 0x80) {
            const std::size_t length = sequence_length(p, end);
            if (length == 0) {
                return static_cast<std::size_t>(p - begin);
            }
            p += length;
        }
        if (p == end) {
            return static_cast<std::size_t>(p - begin);
        }
    }
}

} // namespace orvane::document::utf8
