#pragma once

#include "diagnostics.h"
#include "sequence_model.h"

#include <string_view>
#include <variant>

namespace mermaid {

// Parses the statements that follow the "sequenceDiagram" keyword at `offset` of `body`.
// `wrap` is the configured default for message and note texts without a wrap:/nowrap: prefix.
std::variant<SequenceDiagram, ParseError> parse_sequence(std::string_view body, std::size_t offset,
                                                         bool wrap = false);

} // namespace mermaid
