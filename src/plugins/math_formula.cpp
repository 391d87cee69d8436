/*
 * Typesets TeX into SVG and wraps it as a centred block or an inline element. Both renderers go
 * through render_math_svg, which parses, lays out and writes the SVG inside the formula cache's
 * callback; any step that fails ends in an empty result. The block renderer then shows an error
 * box, while the inline one passes the empty result on.
 */
#include "plugins/math_formula.h"

#include "plugins/error_box.h"
#include "plugins/render_cache.h"

#include <mathtex/mathtex.h>
#include <ui/theme.h>

namespace orvane::plugins {

namespace {

constexpr float kBaseSize = 12.0f;
constexpr float kDisplayScale = 1.2f;

// One cache for the whole process, made on first use and shared by block and inline formulas.
RenderCache<MathKey, std::optional<MathSvg>>& formula_cache() {
    static auto cache = new_render_cache<MathKey, std::optional<MathSvg>>();
    return *cache;
}

// Made on the first miss, under the cache's lock; a font that cannot be made stays missing
// for the rest of the run.
const mathtex::FontContext* math_font() {
    static const mathtex::FontHandle font = [] {
        auto loaded = mathtex::load_math_font();
        return loaded ? *loaded : mathtex::FontHandle();
    }();
    return font.get();
}

ui::ElementPtr formula_element(const MathSvg& formula) {
    // The SVG text still has its size at kBaseSize; the scaled width and height given here bring
    // it to the requested size.
    auto element =
        ui::make_svg(ui::SvgImage(formula.svg, 0, QSizeF(formula.width, formula.height)));
    element->width = formula.width;
    element->height = formula.height;
    // The colour is set on the element and is not part of the cache key, so one cached formula
    // serves every theme.
    element->text_color = ui::theme().color(ui::ColorName::Foreground);
    return element;
}

} // namespace

std::optional<MathSvg> render_math_svg(std::string_view tex, float size_px, bool display) {
    return formula_cache().lookup_or_render(
        {text_hash(tex), size_px, display}, tex, [&]() -> std::optional<MathSvg> {
            const mathtex::FontContext* font = math_font();
            if (!font)
                return std::nullopt;
            mathtex::LayoutOptions options;
            options.base_size = kBaseSize;
            auto formula = mathtex::parse(tex);
            if (!formula)
                return std::nullopt;
            auto box = mathtex::layout(
                *formula, display ? mathtex::Style::Display : mathtex::Style::Text, *font, options);
            if (!box)
                return std::nullopt;
            auto svg = mathtex::to_svg(*box, *font, options);
            if (!svg)
                return std::nullopt;
            // Layout runs at 12, and only the box is scaled: for a size of 18 the factor is 1.5,
            // so a box 40 wide and 6 deep becomes 60 wide and 9 deep.
            float factor = size_px / kBaseSize;
            return MathSvg{std::make_shared<const std::string>(std::move(svg->svg)),
                           svg->width * factor, svg->height * factor, svg->depth * factor};
        });
}

ui::ElementPtr render_math_block(UiLanguage language, const mdview::CustomNode& node,
                                 float text_size_px) {
    // A node without a payload is handled as empty TeX, because a block has to return some
    // element.
    std::string tex = payload_text(node).value_or(std::string());
    auto formula = render_math_svg(tex, text_size_px * kDisplayScale, true);
    if (!formula)
        return render_error_box(
            std::string(reader::ui_text(reader::TextKey::FormulaFailed, language)), {}, tex);
    auto row = ui::make_box(ui::Direction::Row);
    row->justify = ui::Justify::Center;
    row->children.push_back(formula_element(*formula));
    return row;
}

std::optional<mdview::InlineElement> render_math_inline(const mdview::CustomNode& node,
                                                        float font_size_px) {
    auto tex = payload_text(node);
    if (!tex)
        return std::nullopt;
    auto formula = render_math_svg(*tex, font_size_px, false);
    if (!formula)
        return std::nullopt;
    return mdview::InlineElement{formula_element(*formula), formula->depth};
}

} // namespace orvane::plugins
