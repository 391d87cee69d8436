/*
 * Turns class diagram source into SVG text: render_class parses the body, computes a layout and
 * passes both to write_class_svg, which does the drawing. The layout holds positions plus indices
 * back into the diagram's classes and relations, and these are used unchecked, so a layout must be
 * computed from the very diagram it is drawn with. Paint order is the order of calls on one
 * SvgWriter: title, namespaces, relation lines, labels, class boxes, notes, with later shapes
 * covering earlier ones. Colours come from the palette unless a class carries its own style.
 */
#include "class_layout.h"
#include "class_parser.h"
#include "diagram_title.h"

#include "diagram_context.h"
#include "svg_writer.h"
#include "theme_palette.h"

#include <cmath>

namespace mermaid {

namespace {

constexpr double kMarkerHalfWidth = 6;
constexpr double kLabelBackgroundOpacity = 0.5;

// Draws a relation end. `back` points from the tip along the line, away from the class.
void draw_relation_end(SvgWriter& svg, RelationEnd end, Point tip, Point back, const Rgba& color) {
    if (end == RelationEnd::None)
        return;
    // `back` turned by a quarter. With tip (100, 200) and back (0, -1), side is (1, 0), so at(9,
    // 6) is (106, 191): 9 away from the class and 6 across the line. `back` must have length 1, or
    // every marker is scaled with it.
    const Point side{-back.y, back.x};
    auto at = [&](double along, double aside) {
        return Point{tip.x + back.x * along + side.x * aside,
                     tip.y + back.y * along + side.y * aside};
    };
    const double length = relation_marker_length(end);
    const double w = kMarkerHalfWidth;
    Paint hollow{std::nullopt, color, 1, {}};
    Paint filled{color, color, 1, {}};
    PathData d;
    switch (end) {
    case RelationEnd::Inheritance:
        d.move_to(tip).line_to(at(length, w)).line_to(at(length, -w)).close();
        svg.path(d.str(), hollow);
        break;
    case RelationEnd::Composition:
    case RelationEnd::Aggregation:
        d.move_to(tip)
            .line_to(at(length / 2, w))
            .line_to(at(length, 0))
            .line_to(at(length / 2, -w))
            .close();
        svg.path(d.str(), end == RelationEnd::Composition ? filled : hollow);
        break;
    case RelationEnd::Arrow:
        // A barbed head: the line meets it at the notch.
        d.move_to(tip).line_to(at(9, w)).line_to(at(length, 0)).line_to(at(9, -w)).close();
        svg.path(d.str(), filled);
        break;
    case RelationEnd::Lollipop:
        // The circle touches the tip and ends at the full marker length, so it takes up the same
        // stretch of the line as the triangle and the diamond.
        svg.circle(at(length / 2, 0), length / 2, hollow);
        break;
    case RelationEnd::None:
        break;
    }
}

Point unit(Point from, Point to) {
    double dx = to.x - from.x, dy = to.y - from.y;
    double d = std::hypot(dx, dy);
    // Points that coincide give no direction, so a fixed upward unit vector is returned instead of
    // dividing by zero.
    return d < 1e-9 ? Point{0, -1} : Point{dx / d, dy / d};
}

// Applies styles from general to specific: the "default" definition, the box's classes in list
// order, then its inline style. A class name without a definition is skipped and is not an error.
StyleProps box_style(const ClassDiagram& diagram, const ClassBox& box) {
    StyleProps props;
    if (auto it = diagram.class_defs.find("default"); it != diagram.class_defs.end())
        props.apply(it->second);
    for (const std::string& name : box.classes)
        if (auto it = diagram.class_defs.find(name); it != diagram.class_defs.end())
            props.apply(it->second);
    props.apply(box.style);
    return props;
}

void draw_class(SvgWriter& svg, const ClassDiagram& diagram, const PlacedClass& placed,
                const Palette& palette) {
    const ClassBox& box = diagram.classes[placed.index];
    StyleProps props = box_style(diagram, box);
    Paint paint{props.fill.value_or(palette.node_fill), props.stroke.value_or(palette.node_border),
                props.stroke_width.value_or(1.3), props.dash.value_or("")};
    const Rect& r = placed.box;
    svg.rect(r, paint);
    // Dividers share the border's colour and width but not its dash pattern, so they stay solid
    // inside a dashed box.
    Paint divider{std::nullopt, paint.stroke, paint.stroke_width, {}};
    svg.line({r.x, placed.first_divider}, {r.right(), placed.first_divider}, divider);
    svg.line({r.x, placed.second_divider}, {r.right(), placed.second_divider}, divider);
    Rgba text = props.color.value_or(palette.node_text);
    for (const ClassTextLine& line : placed.lines) {
        svg.text(line.text, line.baseline, line.anchor, line.style, text);
        if (line.underline) {
            double y = line.baseline.y + 2;
            svg.line({line.baseline.x, y}, {line.baseline.x + line.width, y},
                     Paint{std::nullopt, text, 1, {}});
        }
    }
}

} // namespace

std::string write_class_svg(const ClassDiagram& diagram, const ClassLayout& layout,
                            const Palette& palette, const LayoutOptions& options,
                            const std::optional<std::string>& title) {
    const TitledFrame frame = titled_frame(layout.bounds, title, options.diagram_padding);
    SvgWriter svg(frame.view, palette.font_family);
    draw_title(svg, frame, palette.title);

    svg.begin_group("namespaces");
    for (const PlacedNamespace& ns : layout.namespaces) {
        svg.rect(ns.box, Paint{palette.cluster_fill, palette.cluster_border, 1, {}});
        svg.label(ns.title, ns.title_center, palette.title);
    }
    svg.end_group();

    svg.begin_group("relations");
    for (const PlacedRelation& placed : layout.relations) {
        // A path without a relation index has no ends or line style to look up. It is drawn as a
        // dashed line, and the loop moves on before the index is dereferenced below.
        if (!placed.relation) {
            svg.path(path_data(placed.path), Paint{std::nullopt, palette.line, 1, "3"});
            continue;
        }
        const ClassRelation& relation = diagram.relations[*placed.relation];
        svg.path(path_data(placed.path),
                 Paint{std::nullopt, palette.line, 1, relation.dashed ? "3" : ""});
        // The direction runs from the tip to the path's own end point, so the marker lines up with
        // the line it belongs to.
        draw_relation_end(svg, relation.from_end, placed.start_tip,
                          unit(placed.start_tip, placed.path.start()), palette.line);
        draw_relation_end(svg, relation.to_end, placed.end_tip,
                          unit(placed.end_tip, placed.path.end()), palette.line);
    }
    svg.end_group();

    // Labels get a second pass over the relations, so that no relation's line is painted across
    // another relation's label.
    svg.begin_group("relation-labels");
    for (const PlacedRelation& placed : layout.relations) {
        if (placed.label_box) {
            // The label's half-strength background, made opaque so the line does not show through.
            const Rgba& tint = palette.edge_label_background;
            const Rgba& page = palette.background;
            // k is how far each channel moves from the page colour towards the tint. With a tint
            // alpha of 1, k is 0.5, so a tint channel of 200 over a page channel of 100 gives 150.
            const double k = kLabelBackgroundOpacity * tint.a;
            Rgba background{page.r + (tint.r - page.r) * k, page.g + (tint.g - page.g) * k,
                            page.b + (tint.b - page.b) * k, 1};
            svg.rect(*placed.label_box, Paint{background, std::nullopt, 0, {}});
            svg.label(placed.label, placed.label_box->center(), palette.node_text);
        }
        // Cardinalities are written outside the label check, so a relation without a label still
        // shows them.
        svg.label(placed.from_cardinality, placed.from_cardinality_center, palette.node_text);
        svg.label(placed.to_cardinality, placed.to_cardinality_center, palette.node_text);
    }
    svg.end_group();

    svg.begin_group("classes");
    for (const PlacedClass& placed : layout.classes)
        draw_class(svg, diagram, placed, palette);
    svg.end_group();

    svg.begin_group("notes");
    for (const PlacedClassNote& note : layout.notes) {
        svg.rect(note.box, Paint{palette.note_fill, palette.note_border, 1, {}});
        svg.label(note.label, note.box.center(), palette.note_text);
    }
    svg.end_group();
    return svg.finish();
}

Result render_class(const DiagramContext& context) {
    auto parsed = parse_class_diagram(context.preamble.body, context.preamble.keyword_offset);
    if (auto* error = std::get_if<ParseError>(&parsed))
        return to_error(*error);
    const ClassDiagram& diagram = std::get<ClassDiagram>(parsed);
    // A diagram with notes but no classes is still drawn; only one with neither is rejected, and
    // the error points at the keyword's line.
    if (diagram.classes.empty() && diagram.notes.empty())
        return Error{"The class diagram has no classes", context.preamble.keyword_line, 1};
    auto layout = layout_class_diagram(diagram, context.layout, context.palette.font_size);
    // A layout failure belongs to no single source line, so its position is given as 0, 0.
    if (!layout)
        return Error{"The class diagram could not be laid out", 0, 0};
    return write_class_svg(diagram, *layout, context.palette, context.layout,
                           context.preamble.title);
}

} // namespace mermaid
