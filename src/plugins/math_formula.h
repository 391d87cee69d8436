#pragma once

#include "plugins/plugins.h"

#include <ui/element.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::plugins {

// A typeset formula: its SVG and its box in logical px at the size it was asked for.
struct MathSvg {
    std::shared_ptr<const std::string> svg;
    float width = 0;
    float height = 0;
    float depth = 0; // how far the box reaches below the baseline
};

// Through the formula cache: typeset once per text, size (logical px) and style. Nothing when
// the formula cannot be typeset.
std::optional<MathSvg> render_math_svg(std::string_view tex, float size_px, bool display);

// A display formula centred at 1.2 times the view's text size, or the error box.
ui::ElementPtr render_math_block(UiLanguage language, const mdview::CustomNode& node,
                                 float text_size_px);

// An inline formula at the running text's size, or nothing: the view then shows the TeX text.
std::optional<mdview::InlineElement> render_math_inline(const mdview::CustomNode& node,
                                                        float font_size_px);

} // namespace orvane::plugins
