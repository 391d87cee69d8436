#include "timeline_diagram.h"

#include "diagram_context.h"
#include "edge_geometry.h"
#include "svg_writer.h"

#include <algorithm>

namespace mermaid {

namespace {

// Events are drawn a fifth brighter than their period.
Rgba brighter(Rgba c) {
    c.r = std::min(255.0, c.r * 1.2);
    c.g = std::min(255.0, c.g * 1.2);
    c.b = std::min(255.0, c.b * 1.2);
    return c;
}

// The box's body with rounded top corners; its right side and its bottom reach down to the
// line under it, as the reference's outline does, the bottom left corner cut short.
std::string top_rounded_box(const Rect& r, double line_y) {
    constexpr double kRadius = 5;
    PathData d;
    d.move_to({r.x, r.bottom()})
        .line_to({r.x, r.y + kRadius})
        .quad_to({r.x, r.y}, {r.x + kRadius, r.y})
        .line_to({r.right() - kRadius, r.y})
        .quad_to({r.right(), r.y}, {r.right(), r.y + kRadius})
        .line_to({r.right(), line_y})
        .line_to({r.x, line_y})
        .close();
    return d.str();
}

void draw_box(SvgWriter& svg, const TimelineBox& b, const Palette& palette, bool event) {
    // The label sits in the box's upper part; the box's last 5 px hold the line.
    Rect body = b.box;
    body.height -= 5;
    Rgba fill = palette.scale[std::size_t(b.color) % 12];
    svg.path(top_rounded_box(body, b.box.bottom()),
             Paint{event ? brighter(fill) : fill, std::nullopt, 1, {}});
    // Events are brightened as a whole: fill, line and text.
    Rgba line = palette.scale_line[std::size_t(b.color) % 12];
    Rgba text = palette.scale_text[std::size_t(b.color) % 12];
    svg.line({b.box.x, b.box.bottom()}, {b.box.right(), b.box.bottom()},
             Paint{std::nullopt, event ? brighter(line) : line, 3, {}});
    Point center{body.center().x, body.y + 16.5 + b.label.height / 2};
    svg.label(b.label, center, event ? brighter(text) : text);
}

void arrow(SvgWriter& svg, Point from, Point to, double width, const Rgba& color,
           std::string dash) {
    // The head's tip lies one stroke width past the line's end.
    Point tip{to.x + (to.x > from.x ? width : 0), to.y + (to.y > from.y ? width : 0)};
    svg.line(from, to, Paint{std::nullopt, color, width, std::move(dash)});
    svg.polygon(arrow_triangle(tip, from, 6 * width, 2 * width), Paint{color, std::nullopt, 1, {}});
}

} // namespace

std::string write_timeline_svg(const TimelineLayout& layout, const Palette& palette) {
    SvgWriter svg(layout.bounds, palette.font_family);
    const Rgba line = palette.dark ? Rgba{211, 211, 211, 1} : Rgba{0, 0, 0, 1};
    for (const TimelineBox& s : layout.sections)
        draw_box(svg, s, palette, false);
    for (const auto& [from, to] : layout.event_lines)
        arrow(svg, from, to, 2, line, "5,5");
    for (const TimelineBox& p : layout.periods)
        draw_box(svg, p, palette, false);
    for (const TimelineBox& e : layout.events)
        draw_box(svg, e, palette, true);
    if (layout.title_baseline) {
        Point c{layout.title_baseline->x + layout.title.width / 2,
                layout.title_baseline->y - layout.title.ascent + layout.title.height / 2};
        svg.label(layout.title, c, palette.title);
    }
    arrow(svg, layout.axis_start, layout.axis_end, 4, line, {});
    return svg.finish();
}

Result render_timeline(const DiagramContext& context) {
    auto parsed = parse_timeline(context.preamble.body, context.preamble.keyword_offset);
    if (auto* error = std::get_if<ParseError>(&parsed))
        return to_error(*error);
    TimelineDiagram& diagram = std::get<TimelineDiagram>(parsed);
    if (!diagram.title && context.preamble.title)
        diagram.title = context.preamble.title;
    return write_timeline_svg(layout_timeline(diagram, context.palette.font_size), context.palette);
}

} // namespace mermaid
