/*
 * Turns flowchart source into an SVG string: the text is parsed, the resulting chart is laid out,
 * and the layout is painted. Placed edges and nodes hold indices back into the chart, which
 * supplies shapes, strokes and styles, so chart and layout must describe the same diagram.
 * Painting goes back to front, from title and cluster boxes through edges and edge labels to
 * nodes, since later SVG elements cover earlier ones. Colours come from the chart's own styles
 * first and from the palette where those set nothing.
 */
#include "diagram_title.h"
#include "flowchart_layout.h"
#include "flowchart_parser.h"

#include "diagram_context.h"
#include "edge_geometry.h"
#include "svg_writer.h"
#include "theme_palette.h"

#include <cmath>

namespace mermaid {

namespace {

constexpr double kArrowHalfWidth = 4;
// Mermaid draws edge label backgrounds at 0.8 alpha and then at half opacity.
constexpr double kEdgeLabelOpacity = 0.4;

// Mermaid's edge-thickness and edge-pattern styles.
double edge_width(EdgeStroke stroke) {
    return stroke == EdgeStroke::Thick ? 3.5 : 1;
}

std::string dash_of(EdgeStroke stroke) {
    return stroke == EdgeStroke::Dotted ? "2" : "";
}

// The node's paint after classDef default, its classes and its own style, in that order.
StyleProps node_style(const Flowchart& chart, const FlowNode& node) {
    StyleProps props;
    if (auto it = chart.class_defs.find("default"); it != chart.class_defs.end())
        props.apply(it->second);
    // Classes apply in the order the node lists them, not the order of their definitions, and a
    // name without a classDef is skipped.
    for (const std::string& name : node.classes)
        if (auto it = chart.class_defs.find(name); it != chart.class_defs.end())
            props.apply(it->second);
    props.apply(node.style);
    return props;
}

// Draws an edge's end marker between base, where the edge path stops, and tip. The direction comes
// from these two points alone, so the same code serves both ends of an edge.
void draw_end(SvgWriter& svg, EdgeEnd end, Point tip, Point base, const Rgba& color, double width) {
    Paint solid{color, color, 1, {}};
    double dx = tip.x - base.x, dy = tip.y - base.y;
    double d = std::hypot(dx, dy);
    // Coincident points give no direction, so the marker points down the page instead of dividing
    // by zero.
    if (d < 1e-9) {
        dx = 0;
        dy = 1;
        d = 1;
    }
    dx /= d;
    dy /= d;
    switch (end) {
    case EdgeEnd::Arrow:
        // The third argument is the distance from base to tip, or 10 when the two are within 0.5
        // of each other.
        svg.polygon(arrow_triangle(tip, base,
                                   std::hypot(tip.x - base.x, tip.y - base.y) > 0.5
                                       ? std::hypot(tip.x - base.x, tip.y - base.y)
                                       : 10,
                                   kArrowHalfWidth),
                    solid);
        break;
    case EdgeEnd::Circle:
        // Stepping back by the radius puts the circle's rim, not its centre, on the tip.
        svg.circle({tip.x - dx * 5, tip.y - dy * 5}, 5, Paint{color, color, 1, {}});
        break;
    case EdgeEnd::Cross: {
        // The arms are the direction turned 45 degrees each way. For an edge heading right, (dx,
        // dy) = (1, 0), they run from (-4, 4) to (4, -4) and from (-4, -4) to (4, 4) around the
        // centre, so setting the centre back by 4 makes the cross end level with the tip.
        Point c{tip.x - dx * 4, tip.y - dy * 4};
        double s = 4;
        // A normal edge of width 1 still gets a cross drawn 2 wide, while a thick one keeps its
        // 3.5.
        Paint line{std::nullopt, color, std::max(2.0, width), {}};
        svg.line({c.x - s * (dx + dy), c.y - s * (dy - dx)},
                 {c.x + s * (dx + dy), c.y + s * (dy - dx)}, line);
        svg.line({c.x - s * (dx - dy), c.y - s * (dy + dx)},
                 {c.x + s * (dx - dy), c.y + s * (dy + dx)}, line);
        break;
    }
    case EdgeEnd::None:
        break;
    }
}

// Draws the shape without its label, which the caller adds afterwards.
void draw_node(SvgWriter& svg, const FlowNode& node, const PlacedNode& placed, const Paint& paint) {
    const Rect& r = placed.box;
    const Point c = r.center();
    switch (node.shape) {
    case NodeShape::Rect:
        svg.rect(r, paint);
        break;
    case NodeShape::Rounded:
        svg.rect(r, paint, 5);
        break;
    case NodeShape::Stadium:
        // A corner radius of half the height turns the short sides into semicircles.
        svg.rect(r, paint, r.height / 2);
        break;
    case NodeShape::Subroutine: {
        svg.rect(r, paint);
        Paint lines = paint;
        lines.fill.reset();
        svg.line({r.x + 8, r.y}, {r.x + 8, r.bottom()}, lines);
        svg.line({r.right() - 8, r.y}, {r.right() - 8, r.bottom()}, lines);
        break;
    }
    case NodeShape::Cylinder: {
        double rx = r.width / 2;
        // The curve flattens relative to its width as the node widens: at width 100, rx is 50 and
        // ry is 50 / 4.5, about 11. Insetting top and bottom by ry keeps the curved ends inside
        // the box.
        double ry = rx / (2.5 + r.width / 50);
        double top = r.y + ry, bottom = r.bottom() - ry;
        PathData body;
        body.move_to({r.x, top})
            .arc_to(rx, ry, false, {r.right(), top})
            .line_to({r.right(), bottom})
            .arc_to(rx, ry, true, {r.x, bottom})
            .close();
        svg.path(body.str(), paint);
        Paint rim = paint;
        rim.fill.reset();
        PathData lid;
        lid.move_to({r.x, top}).arc_to(rx, ry, true, {r.right(), top});
        svg.path(lid.str(), rim);
        break;
    }
    case NodeShape::Circle:
    case NodeShape::SmallCircle:
        svg.circle(c, r.width / 2, paint);
        break;
    case NodeShape::DoubleCircle:
        svg.circle(c, r.width / 2, paint);
        svg.circle(c, r.width / 2 - 5, paint);
        break;
    case NodeShape::FramedCircle: {
        svg.circle(c, r.width / 2, paint);
        // The inner disc takes the stroke colour, leaving a ring 3 wide in which the node's fill
        // shows.
        Paint inner = paint;
        inner.fill = paint.stroke;
        svg.circle(c, r.width / 2 - 3, inner);
        break;
    }
    case NodeShape::Document: {
        // A quadratic curve reaches half its control point's offset, so a control 10 above the
        // base line lifts the right half by 5. The smooth segment mirrors that control and dips 5
        // below on the left, which lands exactly on the box's bottom because base sits wave / 2
        // above it.
        double wave = 10;
        double base = r.bottom() - wave / 2;
        PathData d;
        d.move_to({r.x, r.y})
            .line_to({r.right(), r.y})
            .line_to({r.right(), base})
            .quad_to({r.x + r.width * 0.75, base - wave}, {c.x, base})
            .smooth_quad_to({r.x, base})
            .close();
        svg.path(d.str(), paint);
        break;
    }
    case NodeShape::TextOnly:
        break;
    // The remaining shapes are plain polygons whose corners the layout has already computed.
    default:
        svg.polygon(placed.outline, paint);
        break;
    }
}

} // namespace

std::string write_flowchart_svg(const Flowchart& chart, const FlowLayout& layout,
                                const Palette& palette, const LayoutOptions& options,
                                const std::optional<std::string>& title) {
    const TitledFrame frame = titled_frame(layout.bounds, title, options.diagram_padding);
    SvgWriter svg(frame.view, palette.font_family);
    const FontStyle font = flowchart_font(palette.font_size);

    draw_title(svg, frame, palette.title);

    svg.begin_group("clusters");
    for (const PlacedCluster& cluster : layout.clusters) {
        const StyleProps& style = cluster.style;
        svg.rect(cluster.box, Paint{style.fill.value_or(palette.cluster_fill),
                                    style.stroke.value_or(palette.cluster_border),
                                    style.stroke_width.value_or(1), style.dash.value_or("")});
    }
    // Titles get their own pass after all the boxes, so a nested or overlapping cluster cannot
    // paint over another's title.
    for (const PlacedCluster& cluster : layout.clusters)
        svg.label(cluster.title, cluster.title_center, palette.title);
    svg.end_group();

    svg.begin_group("edges");
    for (const PlacedEdge& placed : layout.edges) {
        const FlowEdge& edge = chart.edges[placed.edge];
        // The default link style goes in first and the edge's own style after it. Whatever neither
        // sets falls back to the palette or to the edge's stroke kind, so an explicit width
        // replaces even the 3.5 of a thick edge.
        StyleProps props;
        if (chart.default_link_style)
            props.apply(*chart.default_link_style);
        props.apply(edge.style);
        Rgba color = props.stroke.value_or(palette.line);
        double width = props.stroke_width.value_or(edge_width(edge.stroke));
        Paint stroke{std::nullopt, color, width, props.dash.value_or(dash_of(edge.stroke))};
        svg.path(path_data(placed.path), stroke);
        // The path's end point serves as the marker's base. Markers share the edge's colour and
        // width but not its dash pattern.
        if (placed.end_tip)
            draw_end(svg, edge.end, *placed.end_tip, placed.path.end(), color, width);
        if (placed.start_tip)
            draw_end(svg, edge.start, *placed.start_tip, placed.path.start(), color, width);
    }
    svg.end_group();

    svg.begin_group("edge-labels");
    // A second pass over the edges puts the labels above all edge lines, not just above their own.
    for (const PlacedEdge& placed : layout.edges) {
        if (!placed.label_box)
            continue;
        const FlowEdge& edge = chart.edges[placed.edge];
        Rgba background = palette.edge_label_background;
        // This scales the palette's alpha on a copy, so a background that is already translucent
        // becomes fainter still.
        background.a *= kEdgeLabelOpacity;
        svg.rect(*placed.label_box, Paint{background, std::nullopt, 0, {}});
        Rgba text =
            edge.style.color.value_or(chart.default_link_style && chart.default_link_style->color
                                          ? *chart.default_link_style->color
                                          : palette.node_text);
        svg.label(placed.label, placed.label_box->center(), text);
    }
    svg.end_group();

    svg.begin_group("nodes");
    for (const PlacedNode& placed : layout.nodes) {
        const FlowNode& node = chart.nodes[placed.node];
        StyleProps props = node_style(chart, node);
        Paint paint{props.fill.value_or(palette.node_fill),
                    props.stroke.value_or(palette.node_border), props.stroke_width.value_or(1),
                    props.dash.value_or("")};
        // A small circle is filled solid in the edge line colour, unless the node's styles set
        // fill or stroke.
        if (node.shape == NodeShape::SmallCircle) {
            paint.fill = props.fill.value_or(palette.line);
            paint.stroke = props.stroke.value_or(palette.line);
        }
        draw_node(svg, node, placed, paint);
        svg.label(placed.label, flowchart_label_center(node.shape, placed.box),
                  props.color.value_or(palette.node_text));
    }
    svg.end_group();
    (void)font;
    return svg.finish();
}

Result render_flowchart(const DiagramContext& context) {
    auto parsed = parse_flowchart(context.preamble.body, context.preamble.keyword_offset);
    if (auto* error = std::get_if<ParseError>(&parsed))
        return to_error(*error);
    // This refers into parsed, which must therefore stay alive until the SVG is written.
    const Flowchart& chart = std::get<Flowchart>(parsed);
    auto layout = layout_flowchart(chart, context.layout, context.palette.font_size);
    if (!layout)
        return Error{"The flowchart could not be laid out", 0, 0};
    return write_flowchart_svg(chart, *layout, context.palette, context.layout,
                               context.preamble.title);
}

} // namespace mermaid
