/*
 * Renders a block diagram to SVG: the body is parsed, laid out as a flowchart and handed to the
 * flowchart writer, with errors returned before any layout is done.
 */
#include "block_model.h"

#include "diagram_context.h"
#include "theme_palette.h"

namespace mermaid {

namespace {

constexpr double kCompositeFillAlpha = 0.5;
constexpr double kCompositeBorderAlpha = 0.2;
constexpr double kFramePadding = 5;

} // namespace

Result render_block(const DiagramContext& context) {
    auto parsed = parse_block_diagram(context.preamble.body, context.preamble.keyword_offset);
    if (auto* error = std::get_if<ParseError>(&parsed))
        return to_error(*error);
    const BlockDiagram& diagram = std::get<BlockDiagram>(parsed);
    // A list of one entry already counts as empty. The error points at the start of the keyword's
    // line.
    if (diagram.blocks.size() <= 1)
        return Error{"The block diagram has no blocks", context.preamble.keyword_line, 1};
    BlockLayout laid = layout_block_diagram(diagram, context.palette.font_size);
    // Composites are drawn as translucent panels, the drawing closely framed.
    Palette palette = context.palette;
    // The context is const and stays untouched; the changes go into local copies.
    palette.cluster_fill.a = kCompositeFillAlpha;
    palette.cluster_border.a = kCompositeBorderAlpha;
    LayoutOptions options = context.layout;
    options.diagram_padding = kFramePadding;
    return write_flowchart_svg(laid.chart, laid.layout, palette, options, context.preamble.title);
}

} // namespace mermaid
