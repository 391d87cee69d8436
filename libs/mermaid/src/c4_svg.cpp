/*
 * Renders a C4 diagram as SVG text, from parsing to the finished string. render_c4 parses the
 * source, settles the title, turns away a diagram with nothing to show, then passes the model and
 * its computed layout to write_c4_svg. The writer walks the layout's placed records and uses the
 * index in each to fetch colours and flags from the model, so the two must describe the same
 * unchanged diagram. Boundaries, elements and relations are drawn in that order, and later groups
 * paint over earlier ones.
 */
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
constexpr double kArrowOvershoot = 1; // the tip passes the line's end by this much
constexpr double kShapeStroke = 2;
constexpr double kBoundaryRadius = 2.5;
constexpr double kMiddleDrop = 0.35; // from a text's middle to its baseline, in em

// Takes 0xRRGGBB. The top channel is shifted but not masked, so no bits may be set above the 24th.
// 0x1168bd gives 17, 104, 189 with full opacity.
Rgba hex(unsigned rgb) {
    return {double(rgb >> 16), double((rgb >> 8) & 0xff), double(rgb & 0xff), 1};
}

struct ShapeColors {
    Rgba background, border;
};

// The C4 notation's fixed colours, the same in light and dark pages; text is white on all.
ShapeColors shape_colors(const C4Element& e) {
    switch (e.kind) {
    case C4Kind::Person:
        return e.external ? ShapeColors{hex(0x686868), hex(0x8a8a8a)}
                          : ShapeColors{hex(0x08427b), hex(0x073b6f)};
    case C4Kind::System:
        return e.external ? ShapeColors{hex(0x999999), hex(0x8a8a8a)}
                          : ShapeColors{hex(0x1168bd), hex(0x3c7fc0)};
    case C4Kind::Container:
        return e.external ? ShapeColors{hex(0xb3b3b3), hex(0xa6a6a6)}
                          : ShapeColors{hex(0x438dd5), hex(0x3c7fc0)};
    case C4Kind::Component:
        return e.external ? ShapeColors{hex(0xcccccc), hex(0xbfbfbf)}
                          : ShapeColors{hex(0x85bbf0), hex(0x78a8d8)};
    }
    // Reached only by a kind outside the enumerators; it gets the colours of an internal system.
    return {hex(0x1168bd), hex(0x3c7fc0)};
}

void draw_shape(SvgWriter& svg, const C4Element& e, const PlacedC4Element& placed,
                const Paint& paint) {
    const Rect& r = placed.body;
    // A person ignores `form`. The head is drawn after the body and overlaps it: its centre is
    // 0.73 radii above the body's top, so a radius of 20 puts the centre 14.6 above that edge and
    // the lowest point 5.4 below it.
    if (e.kind == C4Kind::Person) {
        svg.rect(r, paint, placed.corner);
        svg.circle({r.center().x, r.y - 0.73 * placed.head_radius}, placed.head_radius, paint);
        return;
    }
    switch (e.form) {
    case C4Form::Box:
        svg.rect(r, paint, placed.corner);
        return;
    case C4Form::Database: {
        // A standing cylinder: the top rim drawn whole, the bottom one's front half.
        const double rx = r.width / 2, ry = placed.cap;
        const double top = r.y + ry, bottom = r.bottom() - ry;
        PathData d;
        d.move_to({r.x, top})
            .arc_to(rx, ry, false, {r.right(), top})
            .arc_to(rx, ry, false, {r.x, top})
            .line_to({r.x, bottom})
            .arc_to(rx, ry, false, {r.right(), bottom})
            .line_to({r.right(), top});
        svg.path(d.str(), paint);
        return;
    }
    case C4Form::Queue: {
        // A lying cylinder: the right rim drawn whole, the left one's front half.
        const double rx = placed.cap, ry = r.height / 2;
        const double left = r.x + rx, right = r.right() - rx;
        PathData d;
        // The first run goes up the left end, along the top and down the outer right end. The pen
        // then stands at the bottom right, so a second run starts again at the top right to add
        // the inner half of the rim, bulging left, and the bottom edge.
        d.move_to({left, r.bottom()})
            .arc_to(rx, ry, true, {left, r.y})
            .line_to({right, r.y})
            .arc_to(rx, ry, true, {right, r.bottom()})
            .move_to({right, r.y})
            .arc_to(rx, ry, false, {right, r.bottom()})
            .line_to({left, r.bottom()});
        svg.path(d.str(), paint);
        return;
    }
    }
}

// A block whose top is `top`; its first baseline sits one em under it.
void top_label(SvgWriter& svg, const LabelBlock& block, double cx, double top, const Rgba& color) {
    if (block.empty())
        return;
    // The label is placed by its block's centre, so the baseline is turned back into one: up by
    // the ascent to the block's top, then down half its height. With top 100, size 16, ascent 15
    // and height 18, the baseline is 116 and the centre 110.
    double baseline = top + block.style.size_px;
    svg.label(block, {cx, baseline - block.ascent + block.height / 2}, color);
}

// Lines one em apart, spread about the middle `cy`.
void middle_label(SvgWriter& svg, const LabelBlock& block, double cx, double cy,
                  const Rgba& color) {
    // Each line is drawn as a block of its own, since the pitch here is one em whatever line
    // height the block was laid out with. Three lines of 10 px about 100 get baselines 93.5, 103.5
    // and 113.5. An empty block draws nothing.
    const double em = block.style.size_px;
    const double n = double(block.lines.size());
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
        // The copy keeps the style and ascent; lines, width and height must be cut down to the one
        // line, or it would be centred as the whole block.
        LabelBlock one = block;
        one.lines = {block.lines[i]};
        one.width = block.lines[i].width;
        one.height = font_height(block.style);
        double baseline = cy + double(i) * em - em * (n - 1) / 2 + kMiddleDrop * em;
        svg.label(one, {cx, baseline - one.ascent + one.height / 2}, color);
    }
}

// Draws a head at `end`, pointing away from `toward`. When the two points coincide there is no
// direction to normalise, so the head points down. The overshoot keeps `tip` and `end` one unit
// apart even then.
void arrow(SvgWriter& svg, Point end, Point toward, const Rgba& color) {
    double dx = end.x - toward.x, dy = end.y - toward.y;
    double d = std::hypot(dx, dy);
    Point u = d > 1e-9 ? Point{dx / d, dy / d} : Point{0, 1};
    Point tip{end.x + u.x * kArrowOvershoot, end.y + u.y * kArrowOvershoot};
    svg.polygon(arrow_triangle(tip, end, kArrowLength, kArrowHalfWidth),
                Paint{color, std::nullopt, 0, {}});
}

} // namespace

std::string write_c4_svg(const C4Diagram& diagram, const C4Layout& layout, const Palette& palette,
                         const LayoutOptions& /*options*/) {
    SvgWriter svg(layout.bounds, palette.font_family);
    if (!layout.title.empty() && diagram.title)
        svg.text(*diagram.title, layout.title_start, TextAnchor::Start, layout.title.style,
                 palette.title);

    // Mermaid draws frames and relations in a dark grey that the dark page would swallow; the
    // dark theme takes its text and line colours instead. Frames go under the shapes, so that a
    // frame's background never hides them.
    const Rgba frame_color = palette.dark ? palette.text : hex(0x444444);
    svg.begin_group("boundaries");
    for (const PlacedC4Boundary& placed : layout.boundaries) {
        const C4Boundary& b = diagram.boundaries[placed.boundary];
        // Background and border overrides apply separately. A deployment boundary has a solid
        // frame, any other a dashed one. The labels below use the frame's default colour even if
        // the border is overridden.
        svg.rect(placed.box,
                 Paint{b.colors.background, b.colors.border.value_or(frame_color), 1,
                       b.deployment ? std::string() : "7,7"},
                 kBoundaryRadius);
        const double cx = placed.box.center().x;
        middle_label(svg, placed.label, cx, placed.label_center_y, frame_color);
        middle_label(svg, placed.type, cx, placed.type_center_y, frame_color);
    }
    svg.end_group();

    svg.begin_group("elements");
    for (const PlacedC4Element& placed : layout.elements) {
        const C4Element& e = diagram.elements[placed.element];
        ShapeColors colors = shape_colors(e);
        // Each colour falls back on its own, so an element may override its fill and still keep
        // the border of its kind.
        Rgba fill = e.colors.background.value_or(colors.background);
        Rgba text = e.colors.font.value_or(hex(0xffffff));
        draw_shape(svg, e, placed,
                   Paint{fill, e.colors.border.value_or(colors.border), kShapeStroke, {}});
        const double cx = placed.text_center_x;
        top_label(svg, placed.label, cx, placed.label_top, text);
        top_label(svg, placed.type, cx, placed.type_top, text);
        top_label(svg, placed.description, cx, placed.description_top, text);
    }
    svg.end_group();

    svg.begin_group("relations");
    for (const PlacedC4Relation& placed : layout.relations) {
        const C4Relation& rel = diagram.relations[placed.relation];
        Rgba line = rel.line_color.value_or(palette.dark ? palette.line : hex(0x444444));
        const Paint stroke{std::nullopt, line, 1, {}};
        if (placed.control) {
            PathData d;
            d.move_to(placed.start).quad_to(*placed.control, placed.end);
            svg.path(d.str(), stroke);
        } else {
            svg.line(placed.start, placed.end, stroke);
        }
        // A quadratic curve leaves and enters its ends along the lines to its control point, so
        // the heads aim from there. On a straight line the opposite end plays that part.
        Point before_end = placed.control.value_or(placed.start);
        Point after_start = placed.control.value_or(placed.end);
        // A plain relation has its head at the end, `back` moves it to the start, and `both` draws
        // two whatever `back` says.
        if (!rel.back || rel.both)
            arrow(svg, placed.end, before_end, palette.text);
        if (rel.back || rel.both)
            arrow(svg, placed.start, after_start, palette.text);
        Rgba text = rel.text_color.value_or(frame_color);
        middle_label(svg, placed.label, placed.label_center.x, placed.label_center.y, text);
        middle_label(svg, placed.technology, placed.technology_center.x, placed.technology_center.y,
                     text);
    }
    svg.end_group();
    return svg.finish();
}

Result render_c4(const DiagramContext& context) {
    auto parsed = parse_c4(context.preamble.body, context.preamble.keyword_offset);
    if (auto* error = std::get_if<ParseError>(&parsed))
        return to_error(*error);
    C4Diagram& diagram = std::get<C4Diagram>(parsed);
    // A title in the diagram's own text wins over the preamble's. This must be settled before
    // layout_c4 runs, because the layout holds the title's block and position.
    if (!diagram.title && context.preamble.title)
        diagram.title = context.preamble.title;
    // Boundaries alone are enough to draw; only a diagram with neither boundaries nor elements is
    // refused, with the error placed at the keyword's line.
    if (diagram.elements.empty() && diagram.boundaries.empty())
        return Error{"The C4 diagram has no elements", context.preamble.keyword_line, 1};
    return write_c4_svg(diagram, layout_c4(diagram), context.palette, context.layout);
}

} // namespace mermaid
