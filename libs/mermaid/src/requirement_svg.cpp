/*
 * Turns the source of a requirement diagram into an SVG string, or into an error when it cannot be
 * parsed, has no nodes or cannot be laid out. Positions come from the layout, relation kinds and
 * node styles from the diagram, and fallback colours from the palette. Placed items point back
 * into the diagram by index, so a layout must be written together with the diagram it was made
 * from. SVG paints in document order, so relation lines come first, their labels cover them, and
 * requirement boxes cover both.
 */
#include "diagram_title.h"
#include "requirement_model.h"

#include "diagram_context.h"
#include "edge_geometry.h"
#include "svg_writer.h"
#include "theme_palette.h"

#include <cmath>

namespace mermaid {

namespace {

// Measured in ems: it is multiplied by the stereotype's font size, so 16 px text gets 10 px of
// left padding and 24 px text gets 15.
constexpr double kPaddingX = 10.0 / 16;
constexpr double kArrowLength = 20;
constexpr double kArrowHalfWidth = 10;
constexpr double kBorderWidth = 1.3;

// Styles are applied from general to specific: the "default" class, the node's classes in their
// listed order, then the node's own style. Class names without a definition are skipped.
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

// A block whose first line sits on `baseline`, centred on `cx`.
void label_on(SvgWriter& svg, const LabelBlock& block, double cx, double baseline,
              const Rgba& color) {
    // The writer is given the middle of the block, so this climbs by the ascent to the block's top
    // and comes down half its height. With baseline 100, ascent 12 and height 40 the middle is at
    // 108.
    svg.label(block, {cx, baseline - block.ascent + block.height / 2}, color);
}

// One line starting at `x`.
void left_label(SvgWriter& svg, const LabelBlock& block, double x, double baseline,
                const Rgba& color) {
    label_on(svg, block, x + block.width / 2, baseline, color);
}

} // namespace

std::string write_requirement_svg(const RequirementDiagram& diagram,
                                  const RequirementLayout& layout, const Palette& palette,
                                  const LayoutOptions& options,
                                  const std::optional<std::string>& title) {
    const TitledFrame frame = titled_frame(layout.bounds, title, options.diagram_padding);
    SvgWriter svg(frame.view, palette.font_family);
    draw_title(svg, frame, palette.title);

    svg.begin_group("relations");
    const Paint solid{std::nullopt, palette.line, 1, {}};
    for (const PlacedRequirementLink& placed : layout.links) {
        const RequirementLink& link = diagram.links[placed.link];
        bool contains = link.relation == RequirementRelation::Contains;
        svg.path(path_data(placed.path),
                 Paint{std::nullopt, palette.line, 1, contains ? "" : "10,7"});
        if (placed.arrow_tip) {
            // An open arrowhead of two strokes.
            auto tri =
                arrow_triangle(*placed.arrow_tip, placed.arrow_from, kArrowLength, kArrowHalfWidth);
            PathData d;
            // Point 0 is visited between the other two and the path stays unclosed, so no third
            // side is drawn.
            d.move_to(tri[1]).line_to(tri[0]).line_to(tri[2]);
            svg.path(d.str(), solid);
        }
        if (placed.contains_mark) {
            // A hollow circle with a cross along and across the line.
            const double r = kRequirementContainsRadius;
            Point c = *placed.contains_mark;
            double dx = placed.contains_toward.x - c.x, dy = placed.contains_toward.y - c.y;
            double d = std::hypot(dx, dy);
            // When the two points coincide there is no direction to normalise, so a vertical one
            // stands in and the division by zero is avoided.
            Point u = d > 1e-9 ? Point{dx / d, dy / d} : Point{0, 1};
            svg.circle(c, r, solid);
            svg.line({c.x - u.x * r, c.y - u.y * r}, {c.x + u.x * r, c.y + u.y * r}, solid);
            // (u.y, -u.x) is u turned by a right angle, so this stroke crosses the previous one at
            // the centre; for u = (0, 1) it is horizontal.
            svg.line({c.x + u.y * r, c.y - u.x * r}, {c.x - u.y * r, c.y + u.x * r}, solid);
        }
    }
    svg.end_group();

    svg.begin_group("relation-labels");
    Rgba label_fill = palette.edge_label_background;
    if (!palette.dark)
        label_fill.a *= 0.8;
    for (const PlacedRequirementLink& placed : layout.links) {
        svg.rect(placed.label_box, Paint{label_fill, std::nullopt, 0, {}});
        svg.label(placed.label, placed.label_box.center(), palette.actor_text);
    }
    svg.end_group();

    svg.begin_group("requirements");
    for (const PlacedRequirement& placed : layout.nodes) {
        const RequirementNode& node = diagram.nodes[placed.node];
        StyleProps props = node_style(diagram, node);
        // Whatever the styles leave unset falls back to the palette or the default border width.
        Paint paint{props.fill.value_or(palette.node_fill),
                    props.stroke.value_or(palette.node_border),
                    props.stroke_width.value_or(kBorderWidth), props.dash.value_or("")};
        Rgba text = props.color.value_or(palette.text);
        const Rect& r = placed.box;
        svg.rect(r, paint);
        label_on(svg, placed.stereotype, r.center().x, placed.stereotype_baseline, text);
        label_on(svg, placed.name, r.center().x, placed.name_baseline, text);
        if (!placed.fields.empty()) {
            svg.line({r.x, placed.divider}, {r.right(), placed.divider},
                     Paint{std::nullopt, paint.stroke, paint.stroke_width, {}});
            const double x = r.x + kPaddingX * placed.stereotype.style.size_px;
            // The fields' top value serves as the first line's baseline: with 80 and a step of 20,
            // the third field's baseline is at 120.
            for (std::size_t i = 0; i < placed.fields.size(); ++i)
                left_label(svg, placed.fields[i], x, placed.fields_top + i * placed.field_step,
                           text);
        }
    }
    svg.end_group();
    return svg.finish();
}

Result render_requirement(const DiagramContext& context) {
    auto parsed = parse_requirement_diagram(context.preamble.body, context.preamble.keyword_offset);
    if (auto* error = std::get_if<ParseError>(&parsed))
        return to_error(*error);
    // Refers into `parsed`, which therefore has to live until the drawing is done.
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
