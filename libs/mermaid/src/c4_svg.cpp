#include "c4_model.h"

#include "diagram_context.h"
#include "edge_geometry.h"
#include "svg_writer.h"
#include "theme_palette.h"

#include <cmath>

namespace mermaid {

namespace {

constexpr double kArrowLength = 10;
constexpr double kArrowHalfWidth = 5;
constexpr double kPersonImage = 48;
constexpr double kShapePadding = 20;
constexpr double kBoundaryPadding = 20;

Rgba hex(unsigned rgb) {
    return {double(rgb >> 16), double((rgb >> 8) & 0xff), double(rgb & 0xff), 1};
}

struct ShapeColors {
    Rgba background, border, font;
};

// The C4 notation's fixed colours, the same in light and dark pages.
ShapeColors shape_colors(const C4Element& e) {
    switch (e.kind) {
    case C4Kind::Person:
        return e.external ? ShapeColors{hex(0x686868), hex(0x8a8a8a), hex(0xffffff)}
                          : ShapeColors{hex(0x08427b), hex(0x073b6f), hex(0xffffff)};
    case C4Kind::System:
        return e.external ? ShapeColors{hex(0x999999), hex(0x8a8a8a), hex(0xffffff)}
                          : ShapeColors{hex(0x1168bd), hex(0x3c7fc0), hex(0xffffff)};
    case C4Kind::Container:
        return e.external ? ShapeColors{hex(0xb3b3b3), hex(0xa6a6a6), hex(0xffffff)}
                          : ShapeColors{hex(0x438dd5), hex(0x3c7fc0), hex(0xffffff)};
    case C4Kind::Component:
        return e.external ? ShapeColors{hex(0xcccccc), hex(0xbfbfbf), hex(0x000000)}
                          : ShapeColors{hex(0x85bbf0), hex(0x78a8d8), hex(0x000000)};
    }
    return {hex(0x1168bd), hex(0x3c7fc0), hex(0xffffff)};
}

void person_icon(SvgWriter& svg, Point top_center, const Rgba& color) {
    // Head and shoulders in the text colour.
    const double cx = top_center.x, y = top_center.y;
    svg.circle({cx, y + 13}, 9, Paint{color, std::nullopt, 0, {}});
    PathData body;
    body.move_to({cx - 17, y + kPersonImage - 6})
        .cubic_to({cx - 17, y + 27}, {cx + 17, y + 27}, {cx + 17, y + kPersonImage - 6})
        .close();
    svg.path(body.str(), Paint{color, std::nullopt, 0, {}});
}

void draw_shape(SvgWriter& svg, const C4Element& e, const Rect& r, const Paint& paint) {
    switch (e.form) {
    case C4Form::Box:
        svg.rect(r, paint, 2.5);
        return;
    case C4Form::Database: {
        const double rx = r.width / 2, ry = 10;
        PathData body;
        body.move_to({r.x, r.y + ry})
            .arc_to(rx, ry, true, {r.right(), r.y + ry})
            .line_to({r.right(), r.bottom() - ry})
            .arc_to(rx, ry, true, {r.x, r.bottom() - ry})
            .close();
        svg.path(body.str(), paint);
        PathData rim;
        rim.move_to({r.x, r.y + ry}).arc_to(rx, ry, false, {r.right(), r.y + ry});
        svg.path(rim.str(), Paint{std::nullopt, paint.stroke, paint.stroke_width, {}});
        return;
    }
    case C4Form::Queue: {
        const double rx = 10, ry = r.height / 2;
        PathData body;
        body.move_to({r.x + rx, r.y})
            .line_to({r.right() - rx, r.y})
            .arc_to(rx, ry, true, {r.right() - rx, r.bottom()})
            .line_to({r.x + rx, r.bottom()})
            .arc_to(rx, ry, true, {r.x + rx, r.y})
            .close();
        svg.path(body.str(), paint);
        PathData rim;
        rim.move_to({r.right() - rx, r.y}).arc_to(rx, ry, false, {r.right() - rx, r.bottom()});
        svg.path(rim.str(), Paint{std::nullopt, paint.stroke, paint.stroke_width, {}});
        return;
    }
    }
}

void top_label(SvgWriter& svg, const LabelBlock& block, double cx, double top, const Rgba& color) {
    if (!block.empty())
        svg.label(block, {cx, top + block.height / 2}, color);
}

void arrow(SvgWriter& svg, Point tip, Point from, const Rgba& color) {
    svg.polygon(arrow_triangle(tip, from, kArrowLength, kArrowHalfWidth),
                Paint{color, color, 1, {}});
}

} // namespace

std::string write_c4_svg(const C4Diagram& diagram, const C4Layout& layout, const Palette& palette,
                         const LayoutOptions& options) {
    const double pad = std::max(options.diagram_padding, 10.0);
    const Rect& b = layout.bounds;
    SvgWriter svg({b.x - pad, b.y - pad, b.width + 2 * pad, b.height + 2 * pad},
                  palette.font_family);
    if (!layout.title.empty())
        svg.label(layout.title, {b.center().x, layout.title.height / 2}, palette.title);

    const Rgba boundary_line = palette.dark ? palette.text : hex(0x444444);
    svg.begin_group("boundaries");
    for (const PlacedC4Boundary& placed : layout.boundaries) {
        svg.rect(placed.box, Paint{std::nullopt, boundary_line, 1, "7,7"}, 2.5);
        double x = placed.box.x + kBoundaryPadding / 2;
        double y = placed.box.y + kBoundaryPadding / 2;
        svg.label(placed.label, {x + placed.label.width / 2, y + placed.label.height / 2},
                  palette.text);
        if (!placed.type.empty())
            svg.label(
                placed.type,
                {x + placed.type.width / 2, y + placed.label.height + 2 + placed.type.height / 2},
                palette.text);
    }
    svg.end_group();

    svg.begin_group("elements");
    for (const PlacedC4Element& placed : layout.elements) {
        const C4Element& e = diagram.elements[placed.element];
        ShapeColors colors = shape_colors(e);
        Rgba fill = e.colors.background.value_or(colors.background);
        Rgba text = e.colors.font.value_or(colors.font);
        draw_shape(svg, e, placed.box,
                   Paint{fill, e.colors.border.value_or(colors.border), 0.5, {}});
        double cx = placed.box.center().x;
        if (e.kind == C4Kind::Person)
            person_icon(svg, {cx, placed.box.y + kShapePadding / 2}, text);
        top_label(svg, placed.type, cx, placed.type_top, text);
        top_label(svg, placed.label, cx, placed.label_top, text);
        top_label(svg, placed.technology, cx, placed.technology_top, text);
        top_label(svg, placed.description, cx, placed.description_top, text);
    }
    svg.end_group();

    svg.begin_group("relations");
    for (const PlacedC4Relation& placed : layout.relations) {
        const C4Relation& rel = diagram.relations[placed.relation];
        Rgba line = rel.line_color.value_or(palette.dark ? palette.line : hex(0x444444));
        Point start = placed.start, end = placed.end;
        double dx = end.x - start.x, dy = end.y - start.y;
        double d = std::hypot(dx, dy);
        Point ux = d > 1e-9 ? Point{dx / d, dy / d} : Point{0, 1};
        bool at_end = !rel.back || rel.both;
        bool at_start = rel.back || rel.both;
        Point a =
            at_start ? Point{start.x + ux.x * kArrowLength, start.y + ux.y * kArrowLength} : start;
        Point z = at_end ? Point{end.x - ux.x * kArrowLength, end.y - ux.y * kArrowLength} : end;
        svg.line(a, z, Paint{std::nullopt, line, 1, {}});
        if (at_end)
            arrow(svg, end, start, line);
        if (at_start)
            arrow(svg, start, end, line);
        Rgba text = rel.text_color.value_or(palette.text);
        double h = placed.label.height + placed.technology.height;
        double top = placed.label_center.y - h / 2;
        top_label(svg, placed.label, placed.label_center.x, top, text);
        top_label(svg, placed.technology, placed.label_center.x, top + placed.label.height, text);
    }
    svg.end_group();
    return svg.finish();
}

Result render_c4(const DiagramContext& context) {
    auto parsed = parse_c4(context.preamble.body, context.preamble.keyword_offset);
    if (auto* error = std::get_if<ParseError>(&parsed))
        return to_error(*error);
    C4Diagram& diagram = std::get<C4Diagram>(parsed);
    if (!diagram.title && context.preamble.title)
        diagram.title = context.preamble.title;
    if (diagram.elements.empty() && diagram.boundaries.empty())
        return Error{"The C4 diagram has no elements", context.preamble.keyword_line, 1};
    return write_c4_svg(diagram, layout_c4(diagram), context.palette, context.layout);
}

} // namespace mermaid
