#pragma once

// A deterministic, realistic Markdown document for the view's benchmarks: headings,
// paragraphs with emphasis, links, inline code and formulas, English and CJK prose, lists and
// task lists, block quotes, tables, fenced code, display formulas, images, raw HTML.

#include <cstddef>
#include <string>

namespace mdview::bench {

// About `size` bytes (never less), cut at the end of a section.
std::string generated_markdown(std::size_t size);

} // namespace mdview::bench
