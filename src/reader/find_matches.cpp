/*
 * Collects half-open byte ranges, resuming each search after the previous match: "aa" in "aaaa"
 * gives {0, 2} and {2, 4}.
 */
#include "reader/find_matches.h"

namespace orvane::reader {

std::vector<ByteRange> find_matches(std::string_view text, std::string_view query) {
    std::vector<ByteRange> matches;
    // An empty query would match at the same offset forever.
    if (query.empty())
        return matches;
    for (std::size_t at = text.find(query); at != std::string_view::npos;
         at = text.find(query, at + query.size()))
        matches.emplace_back(at, at + query.size());
    return matches;
}

} // namespace orvane::reader
