/*
 * Draws a laid-out architecture diagram as SVG and holds the entry point that leads from source to
 * result. render_architecture() parses, refuses a diagram without services or junctions, lays it
 * out and calls write_architecture_svg(). That writes the title, the group frames, the edges and
 * the services in this order; as SVG paints later elements over earlier ones, the icon tiles cover
 * what lies beneath them. Placed items hold indices into the diagram, so the layout must come from
 * the same diagram.
 */
#include "architecture_model.h"

#include "diagram_context.h"
#include "edge_geometry.h"
#include "svg_writer.h"
#include "theme_palette.h"

#include <cmath>

namespace mermaid {

namespace {

constexpr double kTitleFontSize = 18;
constexpr double kTitleGap = 10;
constexpr double kEdgeWidth = 3;
constexpr double kArrowLength = 13.333;
constexpr double kArrowHalfWidth = 6.667;
const Rgba kIconBackground{8, 126, 191, 1}; // #087ebf
const Rgba kIconInk{255, 255, 255, 1};

// The built-in icons, drawn as white line art on a blue tile of `r`'s size.
void draw_icon(SvgWriter& svg, const std::string& name, const Rect& r) {
    svg.rect(r, Paint{kIconBackground, std::nullopt, 0, {}});
    // A group's 30 px icon gives s = 0.375, and the strokes shrink with the art: 2 * s is then
    // 0.75.
    const double s = r.width / 80; // the art is drawn on an 80 px tile
    auto at = [&](double x, double y) { return Point{r.x + x * s, r.y + y * s}; };
    const Paint ink{std::nullopt, kIconInk, 2 * s, {}};
    if (name == "server") {
        // Three rack units, each with its lights and a drive slot.
        for (int k = 0; k < 3; ++k) {
            // The units start at 20, 34 and 48 and are 14 tall, so neighbours share a border and
            // the stack ends at 62.
            double y = 20 + k * 14;
            svg.rect({r.x + 17 * s, r.y + y * s, 46 * s, 14 * s}, ink, 2 * s);
            for (int light = 0; light < 3; ++light)
                svg.circle(at(23 + light * 5, y + 7), 1.2 * s,
                           Paint{kIconInk, std::nullopt, 0, {}});
            svg.line(at(45, y + 7), at(57, y + 7), ink);
        }
    } else if (name == "database") {
        // The bands run from x 20 to 60, which is twice rx, so each arc is exactly half an ellipse
        // and meets the side lines.
        const double rx = 20 * s, ry = 7 * s;
        for (double y : {20.0, 33.0, 46.0}) {
            PathData band;
            band.move_to(at(20, y)).arc_to(rx, ry, false, at(60, y));
            svg.path(band.str(), ink);
        }
        svg.ellipse(at(40, 20), rx, ry, ink);
        // Left open at the top, where the ellipse already draws the lid.
        PathData sides;
        sides.move_to(at(20, 20))
            .line_to(at(20, 59))
            .arc_to(rx, ry, false, at(60, 59))
            .line_to(at(60, 20));
        svg.path(sides.str(), ink);
    } else if (name == "disk") {
        // A drive seen from above: the platter, its hub, the arm and the four screws.
        const Paint fill{kIconInk, std::nullopt, 0, {}};
        svg.rect({r.x + 20 * s, r.y + 15 * s, 40 * s, 50 * s}, ink, 1 * s);
        svg.circle(at(40, 35), 13 * s, ink);
        svg.circle(at(40, 35), 5 * s, fill);
        svg.polygon({at(39, 39), at(43, 41), at(36, 54), at(33, 52)}, fill);
        for (auto [x, y] : {std::pair{23.5, 18.5}, {56.5, 18.5}, {23.5, 61.5}, {56.5, 61.5}})
            svg.circle(at(x, y), 1.2 * s, fill);
    } else if (name == "cloud") {
        // Drawn on a wider sketch, shrunk about the tile's middle.
        auto c = [&](double x, double y) { return at(40 + (x - 41) * 0.8, 40 + (y - 38) * 0.8); };
        // The mapping takes (41, 38) to the tile's middle; the starting point (22, 56) lands on
        // (24.8, 54.4).
        PathData cloud;
        cloud.move_to(c(22, 56))
            .cubic_to(c(10, 56), c(10, 40), c(22, 40))
            .cubic_to(c(22, 26), c(40, 20), c(46, 32))
            .cubic_to(c(54, 24), c(66, 32), c(60, 40))
            .cubic_to(c(72, 42), c(70, 56), c(60, 56))
            .close();
        svg.path(cloud.str(), ink);
    } else if (name == "internet") {
        svg.circle(at(40, 40), 22 * s, ink);
        svg.ellipse(at(40, 40), 10 * s, 22 * s, ink);
        svg.line(at(40, 18), at(40, 62), ink);
        svg.line(at(18, 40), at(62, 40), ink);
        // The ends lie on the circle: 10 above the middle, half the chord for radius 22 is
        // sqrt(484 - 100) = 19.6, which gives 20.4 and 59.6.
        svg.line(at(20.4, 30), at(59.6, 30), ink);
        svg.line(at(20.4, 50), at(59.6, 50), ink);
    } else {
        // Icons from outside packs are not bundled; a question mark stands in for them.
        svg.text("?", at(40, 60), TextAnchor::Middle, FontStyle{60 * s, false, false}, kIconInk);
    }
}

void arrowhead(SvgWriter& svg, Point tip, Point from, const Rgba& color) {
    svg.polygon(arrow_triangle(tip, from, kArrowLength, kArrowHalfWidth),
                Paint{color, std::nullopt, 0, {}});
}

} // namespace

std::string write_architecture_svg(const ArchDiagram& diagram, const ArchLayout& layout,
                                   const Palette& palette, double padding,
                                   const std::optional<std::string>& title) {
    Rect content = layout.bounds;
    LabelBlock title_block;
    if (title && !title->empty()) {
        title_block =
            layout_label(*title, LabelSyntax::Plain, FontStyle{kTitleFontSize, false, false});
        // Room for the title is made by moving the top up. With a title 20 high, extra is 30: a
        // drawing that starts at y 0 now starts at -30, and the title's centre sits at -20.
        double extra = title_block.height + kTitleGap;
        content.y -= extra;
        content.height += extra;
        content.width = std::max(content.width, title_block.width);
    }
    const double pad = padding;
    SvgWriter svg(
        {content.x - pad, content.y - pad, content.width + 2 * pad, content.height + 2 * pad},
        palette.font_family);
    if (!title_block.empty())
        svg.label(title_block,
                  {layout.bounds.center().x, layout.bounds.y - kTitleGap - title_block.height / 2},
                  palette.title);

    // Group frames take the theme's primary border, a pale blue in the light look.
    const Rgba frame_color =
        palette.dark ? palette.primary_border : border_for(palette.primary, false);
    svg.begin_group("groups");
    for (const PlacedArchNode& group : layout.groups) {
        const ArchNode& node = diagram.nodes[group.node];
        svg.rect(group.box, Paint{std::nullopt, frame_color, 2, "8"});
        // The frame's stroke is 2 wide and centred on the box's edge, so an inset of 1 puts the
        // icon against its inner side.
        Rect icon{group.box.x + 1, group.box.y + 1, kArchGroupIconSize, kArchGroupIconSize};
        if (!node.icon.empty())
            draw_icon(svg, node.icon, icon);
        svg.label(group.title, group.title_center, palette.text);
    }
    svg.end_group();

    svg.begin_group("edges");
    for (const PlacedArchEdge& placed : layout.edges) {
        const ArchEdge& edge = diagram.edges[placed.edge];
        // A copy, because the arrowheads below still need the untrimmed ends.
        std::vector<Point> points = placed.points;
        // The line stops at the arrow's base so its width does not blunt the tip.
        auto pull = [](Point tip, Point toward, double by) {
            // Moves the tip by at most the distance to its neighbour, so a short segment shrinks
            // to nothing instead of turning round: one 100 long loses 13.333, one 10 long ends on
            // the neighbour. Points that coincide are returned as they are, which avoids dividing
            // by zero.
            double dx = toward.x - tip.x, dy = toward.y - tip.y, d = std::hypot(dx, dy);
            return d < 1e-9
                       ? tip
                       : Point{tip.x + dx / d * std::min(by, d), tip.y + dy / d * std::min(by, d)};
        };
        // An arrow needs an edge of at least two points. With two points and both arrows the trims
        // add up: at length 20 the front moves 13.333, and the back then moves the 6.667 that are
        // left.
        if (edge.arrow_from)
            points.front() = pull(points.front(), points[1], kArrowLength);
        if (edge.arrow_to)
            points.back() = pull(points.back(), points[points.size() - 2], kArrowLength);
        PathData d;
        d.move_to(points.front());
        for (std::size_t i = 1; i < points.size(); ++i)
            d.line_to(points[i]);
        svg.path(d.str(), Paint{std::nullopt, palette.line, kEdgeWidth, {}});
        if (edge.arrow_from)
            arrowhead(svg, placed.points.front(), placed.points[1], palette.line);
        if (edge.arrow_to)
            arrowhead(svg, placed.points.back(), placed.points[placed.points.size() - 2],
                      palette.line);
        if (placed.label_turned) {
            // The label is drawn below the pivot, and the turn by -90 swings it to the pivot's
            // right, onto label_center. With a height of 16, off is 10: for a centre at (50, 100)
            // the pivot is (40, 100), and the label is drawn at (40, 110) before the turn.
            const double off = kArchLabelGap + placed.label.height / 2;
            Point pivot{placed.label_center.x - off, placed.label_center.y};
            svg.begin_rotated_group(-90, pivot);
            svg.label(placed.label, {pivot.x, pivot.y + off}, palette.text);
            svg.end_group();
        } else if (!placed.label.empty()) {
            svg.label(placed.label, placed.label_center, palette.text);
        }
    }
    svg.end_group();

    svg.begin_group("services");
    for (const PlacedArchNode& placed : layout.nodes) {
        const ArchNode& node = diagram.nodes[placed.node];
        // A service without an icon name still gets a tile, with the question mark, whereas a
        // group without one gets nothing.
        if (node.kind == ArchKind::Service)
            draw_icon(svg, node.icon, placed.box);
        svg.label(placed.title, placed.title_center, palette.text);
    }
    svg.end_group();
    return svg.finish();
}

Result render_architecture(const DiagramContext& context) {
    auto parsed = parse_architecture(context.preamble.body, context.preamble.keyword_offset);
    if (auto* error = std::get_if<ParseError>(&parsed))
        return to_error(*error);
    const ArchDiagram& diagram = std::get<ArchDiagram>(parsed);
    // A diagram made of groups alone counts as empty.
    bool any = false;
    for (const ArchNode& node : diagram.nodes)
        any = any || node.kind != ArchKind::Group;
    if (!any)
        return Error{"The architecture diagram has no services or junctions",
                     context.preamble.keyword_line, 1};
    // Mermaid leaves a wide margin round these diagrams; its configuration can narrow it.
    double padding = 40;
    // A value outside 0 to 200 is ignored, not clamped: 300 leaves the margin at 40.
    if (auto p = context.preamble.config.number("architecture.padding"); p && *p >= 0 && *p <= 200)
        padding = *p;
    return write_architecture_svg(diagram, layout_architecture(diagram, context.palette.font_size),
                                  context.palette, padding, context.preamble.title);
}

} // namespace mermaid
