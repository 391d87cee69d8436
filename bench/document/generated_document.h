#pragma once

#include <cstddef>
#include <string>

namespace orvane::bench {

// A deterministic Markdown document of exactly `size` bytes: front matter, headings of every
// level (ATX and setext), paragraphs, lists, fenced code and CJK paragraphs, LF line ends.
std::string generated_markdown(std::size_t size);

// The same document with ill-formed UTF-8 (stray bytes, truncated and overlong sequences,
// surrogates) sprinkled in about every 4 KiB.
std::string generated_invalid_markdown(std::size_t size);

} // namespace orvane::bench
