#pragma once
// Writes a laid-out formula as an SVG document that Qt SVG draws as intended: glyph outlines
// as paths, rules as rectangles, presentation attributes only, currentColor for the text colour.
#include <mathtex/mathtex.h>

namespace mathtex::detail {

Result<Svg> write_svg(const Box& box, const FontContext& font);

} // namespace mathtex::detail
