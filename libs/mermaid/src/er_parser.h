#pragma once

#include "diagnostics.h"
#include "er_model.h"

#include <string_view>
#include <variant>

namespace mermaid {

// Parses the statements that follow the "erDiagram" keyword at `offset` of `body`.
std::variant<ErDiagram, ParseError> parse_er_diagram(std::string_view body, std::size_t offset);

} // namespace mermaid
