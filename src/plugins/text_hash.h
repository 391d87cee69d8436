#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace orvane::plugins {

struct SipHashKey {
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;
};

// SipHash with `compression_rounds` and `finalization_rounds` (c and d of the published
// algorithm), 64-bit output. SipHash-2-4 and SipHash-1-3 are the two variants in common use.
std::uint64_t siphash(std::span<const std::uint8_t> message, SipHashKey key, int compression_rounds,
                      int finalization_rounds);

// The identity of a diagram or formula text, keying the render caches and the diagram images:
// SipHash-1-3 with zero keys over the text's bytes followed by one 0xFF byte, which belongs to
// the hashed message.
std::uint64_t text_hash(std::string_view text);

} // namespace orvane::plugins
