#pragma once
// Lays a formula tree out by TeX's rules for math, with the constants of the font's MATH table.
#include "box.h"
#include "node.h"

namespace mathtex::detail {

Result<Box> layout_formula(const Node& root, Style style, const FontContext& font, float base_size);

} // namespace mathtex::detail
