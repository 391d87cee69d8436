#pragma once

#include "diagnostics.h"
#include "flowchart_model.h"

#include <string_view>
#include <variant>

namespace mermaid {

// Parses the statements that follow the header keyword at `offset` of `body`.
std::variant<Flowchart, ParseError> parse_flowchart(std::string_view body, std::size_t offset);

// "fill:#f9f,stroke:#333,stroke-width:4px" to style properties; unknown ones are ignored.
StyleProps parse_style_list(std::string_view text);

} // namespace mermaid
