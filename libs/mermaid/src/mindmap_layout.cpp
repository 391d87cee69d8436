/*
 * Turns a parsed mind map into boxes and curves, with the root in the middle and its branches to
 * the right and left. layout_mindmap sizes a box for every node from its wrapped label, measures
 * subtree heights bottom-up, shares out the root's branches and places children top-down. Edges
 * are built once the boxes stand, and at the end everything is shifted to start at the margin.
 * layout.nodes runs parallel to map.nodes, and the map must hold at least a root.
 */
#include "mindmap_diagram.h"

#include "svg_writer.h"

#include <algorithm>
#include <sstream>

namespace mermaid {

namespace {

constexpr double kMaxTextWidth = 200; // labels wrap beyond this
constexpr double kPadding = 10;
constexpr double kLevelGap = 60; // horizontal distance between a node and its children
constexpr double kSiblingGap = 14;
constexpr double kMargin = 20; // room for the bumps of clouds and bangs

// Padding counts twice as much sideways as upwards, except for a circle. A 40 x 20 label below the
// root gives 80 x 40; a hexagon adds half its height for the two pointed ends, so 100 x 40, and a
// circle takes the longer side, so 60 x 60.
Size node_size(MindmapShape shape, const LabelBlock& label, bool root) {
    double pad = root ? kPadding * 1.5 : kPadding;
    double w = label.width + 4 * pad, h = label.height + 2 * pad;
    switch (shape) {
    case MindmapShape::Circle: {
        double d = std::max(label.width, label.height) + 2 * pad;
        return {d, d};
    }
    case MindmapShape::Bang:
        return {w * 1.25, h * 1.6};
    case MindmapShape::Cloud:
        return {w * 1.15, h * 1.5};
    case MindmapShape::Hexagon:
        return {w + h / 2, h};
    default:
        return {w, h};
    }
}

struct Builder {
    const Mindmap& map;
    MindmapLayout& layout;
    std::vector<double> extent; // height of each node's subtree

    // Post-order: a subtree needs the larger of its own box and its children's column. Two
    // children of 40 need 40 + 14 + 40 = 94. The boxes must have their sizes by now.
    double measure(std::size_t i) {
        const MindmapNode& n = map.nodes[i];
        double children = 0;
        for (std::size_t c : n.children)
            children += measure(c) + kSiblingGap;
        if (!n.children.empty())
            children -= kSiblingGap;
        extent[i] = std::max(layout.nodes[i].box.height, children);
        return extent[i];
    }

    // Places the children of `i` in a column beside it, centred on it.
    void place_children(std::size_t i, const std::vector<std::size_t>& children, bool left) {
        const Rect& parent = layout.nodes[i].box;
        // Starts one gap short, so that n children count n - 1 gaps between them.
        double total = -kSiblingGap;
        for (std::size_t c : children)
            total += extent[c] + kSiblingGap;
        double y = parent.center().y - total / 2;
        for (std::size_t c : children) {
            Rect& box = layout.nodes[c].box;
            box.x = left ? parent.x - kLevelGap - box.width : parent.right() + kLevelGap;
            box.y = y + extent[c] / 2 - box.height / 2;
            layout.nodes[c].left = left;
            y += extent[c] + kSiblingGap;
            // Comes after the box has its position, since the grandchildren are placed from it.
            place_children(c, map.nodes[c].children, left);
        }
    }
};

// Called with the child's depth less one, so levels 1 to 5 get 14, 11, 8, 5 and 2; below that the
// formula goes negative and 3 is used.
double edge_width(int depth) {
    // Thick near the root, thinner with each level, as the classic style sheet has it.
    double w = 17 - 3 * double(depth + 1);
    return w >= 2 ? w : 3;
}

} // namespace

MindmapLayout layout_mindmap(const Mindmap& map, double font_size) {
    MindmapLayout layout;
    const FontStyle font{font_size, false, false};
    for (std::size_t i = 0; i < map.nodes.size(); ++i) {
        const MindmapNode& n = map.nodes[i];
        PlacedMindmapNode placed;
        placed.label = layout_label(n.text, n.markdown ? LabelSyntax::Markdown : LabelSyntax::Plain,
                                    font, kMaxTextWidth);
        Size size = node_size(n.shape, placed.label, i == 0);
        placed.box = {0, 0, size.width, size.height};
        layout.nodes.push_back(std::move(placed));
    }
    Builder builder{map, layout, std::vector<double>(map.nodes.size(), 0)};
    builder.measure(0);

    // Balance the root's branches: the first ones go right until that side holds half the
    // height, the rest go left.
    const std::vector<std::size_t>& branches = map.nodes[0].children;
    double total = 0;
    for (std::size_t c : branches)
        total += builder.extent[c];
    std::vector<std::size_t> right, left;
    double right_height = 0;
    for (std::size_t c : branches) {
        // A branch goes right if its middle falls within the first half of the total. Heights 40,
        // 40, 40 have half 60: middles 20 and 60 fit, 100 doesn't, so the third goes left. The
        // test is made for each branch, so a short one can still go right after a taller one went
        // left.
        if (right.empty() || right_height + builder.extent[c] / 2 <= total / 2) {
            right.push_back(c);
            right_height += builder.extent[c];
        } else {
            left.push_back(c);
        }
    }
    builder.place_children(0, right, false);
    builder.place_children(0, left, true);

    for (std::size_t i = 1; i < map.nodes.size(); ++i) {
        const MindmapNode& n = map.nodes[i];
        const Rect& a = layout.nodes[std::size_t(n.parent)].box;
        const Rect& b = layout.nodes[i].box;
        bool to_left = layout.nodes[i].left;
        Point start{to_left ? a.x : a.right(), a.center().y};
        // Lines from the root begin inside its box, 0.8 of the way from centre to side; the root
        // is drawn later and covers the start.
        if (n.parent == 0)
            start.x = a.center().x + (to_left ? -a.width / 2 : a.width / 2) * 0.8;
        Point end{to_left ? b.right() : b.x, b.center().y};
        // Negative for a child on the left, so one formula serves both sides. Both control points
        // sit halfway across, which makes the curve leave and arrive horizontally.
        double bend = (end.x - start.x) / 2;
        MindmapEdge edge;
        edge.from = std::size_t(n.parent);
        edge.to = i;
        edge.width = edge_width(n.depth - 1);
        edge.path.points = {start, {start.x + bend, start.y}, {end.x - bend, end.y}, end};
        layout.edges.push_back(std::move(edge));
    }

    Rect all = layout.nodes[0].box;
    for (const PlacedMindmapNode& n : layout.nodes) {
        double x0 = std::min(all.x, n.box.x), y0 = std::min(all.y, n.box.y);
        double x1 = std::max(all.right(), n.box.right()),
               y1 = std::max(all.bottom(), n.box.bottom());
        all = {x0, y0, x1 - x0, y1 - y0};
    }
    // Move the drawing so that it starts at the margin.
    double dx = kMargin - all.x, dy = kMargin - all.y;
    for (PlacedMindmapNode& n : layout.nodes) {
        n.box.x += dx;
        n.box.y += dy;
    }
    // The curves hold their own copies of the coordinates, so they need the same shift as the
    // boxes.
    for (MindmapEdge& e : layout.edges)
        for (Point& p : e.path.points) {
            p.x += dx;
            p.y += dy;
        }
    layout.bounds = {0, 0, all.width + 2 * kMargin, all.height + 2 * kMargin};
    return layout;
}

std::string dump_mindmap_layout(const Mindmap& map, const MindmapLayout& layout) {
    std::ostringstream out;
    auto n = [](double v) { return SvgWriter::number(v); };
    out << "bounds " << n(layout.bounds.width) << 'x' << n(layout.bounds.height) << '\n';
    for (std::size_t i = 0; i < map.nodes.size(); ++i) {
        const Rect& b = layout.nodes[i].box;
        out << std::string(std::size_t(map.nodes[i].depth) * 2, ' ') << '"' << map.nodes[i].text
            << "\" shape " << int(map.nodes[i].shape) << " branch " << map.nodes[i].branch << ' '
            << n(b.x) << ',' << n(b.y) << ' ' << n(b.width) << 'x' << n(b.height)
            << (layout.nodes[i].left ? " left" : "") << '\n';
    }
    for (const MindmapEdge& e : layout.edges)
        out << "edge " << e.from << "->" << e.to << " width " << n(e.width) << '\n';
    return out.str();
}

} // namespace mermaid
