/*
 * Draws a laid-out mind map as SVG and holds the entry point for rendering one. render_mindmap
 * parses, lays out and writes in turn, and returns a converted error if the parse fails. Edges are
 * painted first, then each node's shape with its label on top, so that shapes cover the line ends.
 * Colours follow the branch a node descends from, so a whole branch shares one. The outlines of
 * clouds and bangs are built here from the box.
 */
#include "mindmap_diagram.h"

#include "diagram_context.h"
#include "svg_writer.h"

#include <cmath>
#include <numbers>

namespace mermaid {

namespace {

// Scallops along an outline: each side is split into bumps that bulge outwards.
std::string cloud_path(const Rect& r) {
    PathData d;
    // The corners run in order round the box, which keeps the arcs on the outer side all the way;
    // the last side leads back to the first corner.
    const Point corners[4] = {
        {r.x, r.y}, {r.right(), r.y}, {r.right(), r.bottom()}, {r.x, r.bottom()}};
    d.move_to(corners[0]);
    for (int side = 0; side < 4; ++side) {
        Point a = corners[side], b = corners[(side + 1) % 4];
        double length = std::hypot(b.x - a.x, b.y - a.y);
        // About 30 px a bump and at least one: a side of 100 gets 3, each 33.3 wide. Half of that
        // as the radius makes each a half circle.
        int bumps = std::max(1, int(std::round(length / 30)));
        for (int k = 1; k <= bumps; ++k) {
            Point p{a.x + (b.x - a.x) * k / bumps, a.y + (b.y - a.y) * k / bumps};
            double radius = length / bumps / 2;
            d.arc_to(radius, radius, true, p);
        }
    }
    d.close();
    return d.str();
}

// Spikes: each side is split into segments whose control points are pulled inwards, so the
// joints stick out.
std::string bang_path(const Rect& r) {
    PathData d;
    const Point c = r.center();
    const Point corners[4] = {
        {r.x, r.y}, {r.right(), r.y}, {r.right(), r.bottom()}, {r.x, r.bottom()}};
    d.move_to(corners[0]);
    for (int side = 0; side < 4; ++side) {
        Point a = corners[side], b = corners[(side + 1) % 4];
        double length = std::hypot(b.x - a.x, b.y - a.y);
        int spikes = std::max(2, int(std::round(length / 25)));
        for (int k = 1; k <= spikes; ++k) {
            Point p{a.x + (b.x - a.x) * k / spikes, a.y + (b.y - a.y) * k / spikes};
            Point m{a.x + (b.x - a.x) * (k - 0.5) / spikes, a.y + (b.y - a.y) * (k - 0.5) / spikes};
            // A quarter of the way from the segment's middle to the centre. In a 100 x 100 box at
            // the origin, the first of four top segments has its middle at (12.5, 0) and its
            // control point at (21.875, 12.5).
            Point control{m.x + (c.x - m.x) * 0.25, m.y + (c.y - m.y) * 0.25};
            d.quad_to(control, p);
        }
    }
    d.close();
    return d.str();
}

} // namespace

std::string write_mindmap_svg(const Mindmap& map, const MindmapLayout& layout,
                              const Palette& palette) {
    SvgWriter svg(layout.bounds, palette.font_family);
    // The root has its own colour; each branch of the root takes the next colour of the scale.
    auto color_index = [](const MindmapNode& n) { return std::size_t(n.branch % 11 + 1); };
    for (const MindmapEdge& e : layout.edges) {
        const MindmapNode& child = map.nodes[e.to];
        svg.path(path_data(e.path),
                 Paint{std::nullopt, palette.scale[color_index(child)], e.width, {}});
    }
    for (std::size_t i = 0; i < map.nodes.size(); ++i) {
        const MindmapNode& n = map.nodes[i];
        const PlacedMindmapNode& p = layout.nodes[i];
        const bool root = i == 0;
        Rgba fill = root ? palette.scale_root : palette.scale[color_index(n)];
        Rgba text = root ? palette.scale_root_text : palette.scale_text[color_index(n)];
        Paint paint{fill, std::nullopt, 1, {}};
        const Rect& b = p.box;
        switch (n.shape) {
        case MindmapShape::Default:
            svg.rect(b, paint, 5);
            if (!palette.dark && !root)
                svg.line({b.x, b.bottom()}, {b.right(), b.bottom()},
                         Paint{std::nullopt, palette.scale_line[color_index(n)], 3, {}});
            break;
        case MindmapShape::Square:
            svg.rect(b, paint);
            break;
        case MindmapShape::Rounded:
            svg.rect(b, paint, std::min(b.height / 2, 10.0));
            break;
        case MindmapShape::Circle:
            // node_size makes this box square, so half the width is the radius either way.
            svg.circle(b.center(), b.width / 2, paint);
            break;
        case MindmapShape::Bang:
            svg.path(bang_path(b), paint);
            break;
        case MindmapShape::Cloud:
            svg.path(cloud_path(b), paint);
            break;
        case MindmapShape::Hexagon: {
            // Each point takes a quarter of the height, which uses up the h / 2 that node_size
            // added, so the flat top keeps the full padded width.
            double s = b.height / 4;
            svg.polygon({{b.x + s, b.y},
                         {b.right() - s, b.y},
                         {b.right(), b.center().y},
                         {b.right() - s, b.bottom()},
                         {b.x + s, b.bottom()},
                         {b.x, b.center().y}},
                        paint);
            break;
        }
        }
        svg.label(p.label, b.center(), text);
    }
    return svg.finish();
}

Result render_mindmap(const DiagramContext& context) {
    auto parsed = parse_mindmap(context.preamble.body, context.preamble.keyword_offset);
    if (auto* error = std::get_if<ParseError>(&parsed))
        return to_error(*error);
    const Mindmap& map = std::get<Mindmap>(parsed);
    return write_mindmap_svg(map, layout_mindmap(map, context.palette.font_size), context.palette);
}

} // namespace mermaid
