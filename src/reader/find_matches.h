#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::reader {

using ByteRange = std::pair<std::uint64_t, std::uint64_t>;

// The non-overlapping occurrences of `query` in `text`, left to right, compared byte for byte.
// An empty query finds nothing.
std::vector<ByteRange> find_matches(std::string_view text, std::string_view query);

} // namespace orvane::reader
