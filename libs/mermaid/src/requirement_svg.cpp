#include "requirement_model.h"

#include "diagram_context.h"
#include "edge_geometry.h"
#include "svg_writer.h"
#include "theme_palette.h"

#include <cmath>

namespace mermaid {

namespace {

constexpr double kTitleFontSize = 18;
constexpr double kTitleGap = 10;
constexpr double kPaddingX = 20;
constexpr double kArrowLength = 10;
constexpr double kArrowHalfWidth = 6;

StyleProps node_style(const RequirementDiagram& diagram, const RequirementNode& node) {
    StyleProps props;
    if (auto it = diagram.class_defs.find("default"); it != diagram.class_defs.end())
        props.apply(it->second);
    for (const std::string& name : node.classes)
        if (auto it = diagram.class_defs.find(name); it != diagram.class_defs.end())
            props.apply(it->second);
    props.apply(node.style);
    return props;
}

// Each line of a measured block starting at `x`, the block's top at `top`.
void left_label(SvgWriter& svg, const LabelBlock& block, double x, double top, const Rgba& color) {
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
        LabelBlock one = block;
        one.lines = {block.lines[i]};
        one.width = block.lines[i].width;
        one.height = block.line_step;
        svg.label(one, {x + one.width / 2, top + i * block.line_step + one.height / 2}, color);
    }
}

} // namespace

std::string write_requirement_svg(const RequirementDiagram& diagram,
                                  const RequirementLayout& layout, const Palette& palette,
                                  const LayoutOptions& options,
                                  const std::optional<std::string>& title) {
    Rect content = layout.bounds;
    LabelBlock title_block;
    if (title && !title->empty()) {
        title_block =
            layout_label(*title, LabelSyntax::Plain, FontStyle{kTitleFontSize, false, false});
        double extra = title_block.height + kTitleGap;
        content.y -= extra;
        content.height += extra;
        if (title_block.width > content.width) {
            content.x -= (title_block.width - content.width) / 2;
            content.width = title_block.width;
        }
    }
    const double pad = options.diagram_padding;
    SvgWriter svg(
        {content.x - pad, content.y - pad, content.width + 2 * pad, content.height + 2 * pad},
        palette.font_family);
    if (!title_block.empty())
        svg.label(title_block,
                  {layout.bounds.center().x, layout.bounds.y - kTitleGap - title_block.height / 2},
                  palette.title);

    svg.begin_group("relations");
    for (const PlacedRequirementLink& placed : layout.links) {
        const RequirementLink& link = diagram.links[placed.link];
        bool contains = link.relation == RequirementRelation::Contains;
        svg.path(path_data(placed.path),
                 Paint{std::nullopt, palette.line, 1, contains ? "" : "10,7"});
        if (placed.arrow_tip) {
            // An open arrowhead of two strokes, as the relation markers are drawn.
            auto tri =
                arrow_triangle(*placed.arrow_tip, placed.path.end(), kArrowLength, kArrowHalfWidth);
            PathData d;
            d.move_to(tri[1]).line_to(tri[0]).line_to(tri[2]);
            svg.path(d.str(), Paint{std::nullopt, palette.line, 1, {}});
        }
        if (placed.contains_mark) {
            const double r = kRequirementContainsRadius;
            Point c = *placed.contains_mark;
            svg.circle(c, r, Paint{palette.background, palette.line, 1, {}});
            svg.line({c.x - r, c.y}, {c.x + r, c.y}, Paint{std::nullopt, palette.line, 1, {}});
            svg.line({c.x, c.y - r}, {c.x, c.y + r}, Paint{std::nullopt, palette.line, 1, {}});
        }
    }
    svg.end_group();

    svg.begin_group("relation-labels");
    for (const PlacedRequirementLink& placed : layout.links) {
        svg.rect(placed.label_box, Paint{palette.edge_label_background, std::nullopt, 0, {}});
        svg.label(placed.label, placed.label_box.center(), palette.actor_text);
    }
    svg.end_group();

    svg.begin_group("requirements");
    for (const PlacedRequirement& placed : layout.nodes) {
        const RequirementNode& node = diagram.nodes[placed.node];
        StyleProps props = node_style(diagram, node);
        Paint paint{props.fill.value_or(palette.node_fill),
                    props.stroke.value_or(palette.node_border), props.stroke_width.value_or(1),
                    props.dash.value_or("")};
        Rgba text = props.color.value_or(palette.node_text);
        const Rect& r = placed.box;
        svg.rect(r, paint);
        double y = placed.divider - 4 - placed.name.height - placed.stereotype.height;
        svg.label(placed.stereotype, {r.center().x, y + placed.stereotype.height / 2}, text);
        y += placed.stereotype.height;
        svg.label(placed.name, {r.center().x, y + placed.name.height / 2}, text);
        if (!placed.fields.empty()) {
            svg.line({r.x, placed.divider}, {r.right(), placed.divider},
                     Paint{std::nullopt, paint.stroke, paint.stroke_width, {}});
            double top = placed.fields_top;
            for (const LabelBlock& field : placed.fields) {
                left_label(svg, field, r.x + kPaddingX, top, text);
                top += field.height;
            }
        }
    }
    svg.end_group();
    return svg.finish();
}

Result render_requirement(const DiagramContext& context) {
    auto parsed = parse_requirement_diagram(context.preamble.body, context.preamble.keyword_offset);
    if (auto* error = std::get_if<ParseError>(&parsed))
        return to_error(*error);
    const RequirementDiagram& diagram = std::get<RequirementDiagram>(parsed);
    if (diagram.nodes.empty())
        return Error{"The requirement diagram has no requirements or elements",
                     context.preamble.keyword_line, 1};
    auto layout = layout_requirement_diagram(diagram, context.layout, context.palette.font_size);
    if (!layout)
        return Error{"The requirement diagram could not be laid out", 0, 0};
    return write_requirement_svg(diagram, *layout, context.palette, context.layout,
                                 context.preamble.title);
}

} // namespace mermaid
