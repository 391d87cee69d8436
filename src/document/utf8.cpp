#include "document/utf8.h"

#include <cstring>

namespace orvane::document::utf8 {

std::size_t valid_prefix_length(const unsigned char* p, const unsigned char* end) {
    const unsigned char* const begin = p;
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    while (p < end) {
        // Most Markdown is ASCII: skip it sixteen bytes at a time.
        while (end - p >= 16) {
            std::uint64_t a = 0;
            std::uint64_t b = 0;
            std::memcpy(&a, p, 8);
            std::memcpy(&b, p + 8, 8);
            if (((a | b) & kHighBits) != 0) {
                break;
            }
            p += 16;
        }
        if (p == end) {
            break;
        }
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const Step step = next(p, end);
        if (!step.valid) {
            break;
        }
        p += step.length;
    }
    return static_cast<std::size_t>(p - begin);
}

} // namespace orvane::document::utf8
