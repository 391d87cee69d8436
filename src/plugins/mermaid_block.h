#pragma once

#include "plugins/plugins.h"

#include <ui/element.h>
#include <ui/svg_image.h>

#include <string>
#include <string_view>
#include <variant>

namespace orvane::plugins {

// A diagram's SVG picture, or the Mermaid renderer's message when the text does not render.
using DiagramResult = std::variant<ui::SvgImage, std::string>;

// Through the diagram cache: rendered once per text and theme. The image's identity is the
// text's hash, its top bit flipped for the dark theme.
DiagramResult render_mermaid_svg(std::string_view text, bool dark);

// The diagram figure for a "mermaid" block: the picture, clickable with a corner badge when the
// state has an open-viewer callback, or the error box.
ui::ElementPtr render_mermaid_block(const MermaidRendererState& state,
                                    const mdview::CustomNode& node);

// Entries and renders of the diagram cache, for tests.
std::size_t diagram_cache_size();

} // namespace orvane::plugins
