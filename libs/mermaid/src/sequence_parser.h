#pragma once

#include "diagnostics.h"
#include "sequence_model.h"

#include <string_view>
#include <variant>

namespace mermaid {

// Parses the statements that follow the "sequenceDiagram" keyword at `offset` of `body`.
std::variant<SequenceDiagram, ParseError> parse_sequence(std::string_view body, std::size_t offset);

} // namespace mermaid
