/*
 * Runs the three stages that turn TeX into SVG: text to Formula, Formula to Box, Box to SVG. Each
 * returns a Result, so render stops at the first failure and passes its Error on.
 */
#include <mathtex/mathtex.h>

#include "layout.h"
#include "parser.h"
#include "svg_writer.h"

namespace mathtex {

Result<Formula> parse(std::string_view tex) {
    return detail::parse_formula(tex);
}

Result<Box> layout(const Formula& formula, Style style, const FontContext& font,
                   const LayoutOptions& options) {
    // A successful parse sets a root even for empty input; this catches a Formula without one.
    if (!formula.root())
        return Error{"nothing was parsed", 0};
    return detail::layout_formula(*formula.root(), style, font, options.base_size);
}

Result<Svg> to_svg(const Box& box, const FontContext& font, const LayoutOptions&) {
    return detail::write_svg(box, font);
}

Result<Svg> render(std::string_view tex, Style style, const FontContext& font,
                   const LayoutOptions& options) {
    auto formula = parse(tex);
    if (!formula)
        return formula.error();
    auto box = layout(*formula, style, font, options);
    if (!box)
        return box.error();
    return to_svg(*box, font, options);
}

} // namespace mathtex
