#pragma once

#include "diagnostics.h"
#include "state_model.h"

#include <string_view>
#include <variant>

namespace mermaid {

// Parses the statements that follow the "stateDiagram" or "stateDiagram-v2" keyword at
// `offset` of `body`.
std::variant<StateDiagram, ParseError> parse_state_diagram(std::string_view body,
                                                           std::size_t offset);

} // namespace mermaid
