#pragma once

#include "config_tree.h"

#include <optional>
#include <string>
#include <string_view>

namespace mermaid {

// What comes before a diagram's statements: front matter, init directives and the header
// keyword. `body` is the text with front matter, directives and comments blanked out (newlines
// kept), so positions in it are positions in the original text.
struct Preamble {
    std::string body;
    ConfigTree config;
    std::optional<std::string> title;
    std::string keyword;            // "flowchart", "sequenceDiagram", ... or empty
    std::size_t keyword_offset = 0; // byte offset of the keyword in body
    int keyword_line = 0;           // 1-based
};

Preamble read_preamble(std::string_view text);

// 1-based line and column (in bytes) of an offset.
std::pair<int, int> line_and_column(std::string_view text, std::size_t offset);

} // namespace mermaid
