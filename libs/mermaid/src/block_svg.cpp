#include "block_model.h"

#include "diagram_context.h"
#include "theme_palette.h"

namespace mermaid {

Result render_block(const DiagramContext& context) {
    auto parsed = parse_block_diagram(context.preamble.body, context.preamble.keyword_offset);
    if (auto* error = std::get_if<ParseError>(&parsed))
        return to_error(*error);
    const BlockDiagram& diagram = std::get<BlockDiagram>(parsed);
    if (diagram.blocks.size() <= 1)
        return Error{"The block diagram has no blocks", context.preamble.keyword_line, 1};
    BlockLayout laid = layout_block_diagram(diagram, context.palette.font_size);
    // The grid's outer frame is the diagram itself and is not drawn.
    return write_flowchart_svg(laid.chart, laid.layout, context.palette, context.layout,
                               context.preamble.title);
}

} // namespace mermaid
