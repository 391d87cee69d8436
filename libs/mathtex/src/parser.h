#pragma once
// Turns TeX math text into the formula tree.
#include "node.h"

#include <string_view>

namespace mathtex::detail {

Result<Formula> parse_formula(std::string_view text);

} // namespace mathtex::detail
