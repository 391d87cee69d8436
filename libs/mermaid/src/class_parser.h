#pragma once

#include "class_model.h"
#include "diagnostics.h"

#include <string_view>
#include <variant>

namespace mermaid {

// Parses the statements that follow the "classDiagram" keyword at `offset` of `body`.
std::variant<ClassDiagram, ParseError> parse_class_diagram(std::string_view body,
                                                           std::size_t offset);

// A member line as written ("+getName()$ String") to the form a class box shows.
ClassMember parse_class_member(std::string_view text, bool& is_method);

// Mermaid's generic notation to angle brackets: "List~List~int~~" is "List<List<int>>".
std::string class_generics(std::string_view text);

} // namespace mermaid
