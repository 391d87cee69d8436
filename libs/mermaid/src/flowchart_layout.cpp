#include "flowchart_layout.h"
#include "layout_support.h"

#include "edge_geometry.h"
#include "layered_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace mermaid {

namespace {

// Room around a node's label, as in Mermaid's classic shapes.
constexpr double kPaddingX = 30;
// Rectangular shapes add this above and below the label, while the tighter shapes add it once in
// total, so a 20 high label gives a 50 high Rect but a 35 high Stadium.
constexpr double kPaddingY = 15;
constexpr double kTightPadding = 8;
constexpr double kWrapWidth = 200;
// Split evenly around a cluster's title: half lies above the text and half below, which is why the
// title centre is computed with half of it while the reserved height uses all of it.
constexpr double kClusterTitleGap = 8;
constexpr double kClusterMargin = 8; // as LayeredGraph::cluster_margin
constexpr double kArrowLength = 8;
constexpr double kCircleEndDiameter = 10;
constexpr double kCrossEndLength = 8;
constexpr double kSmallCircleDiameter = 14;
constexpr int kCircleSegments = 32;

// Vertical radius of the cylinder's end ellipse, which flattens as the width grows: width 100
// gives 50 / (2.5 + 2), about 11.1. shape_size and flowchart_label_center must both use it with
// the full box width, or the label would drift from the room made for it.
double cylinder_ry(double width) {
    double rx = width / 2;
    return rx / (2.5 + width / 50);
}

// Gives the bounding box a shape needs around its label. A missing label counts as one line of
// text high, so unlabelled nodes keep a usable height. The extra widths for slanted and notched
// shapes mirror the insets in shape_outline, so change the two together.
Size shape_size(NodeShape shape, const LabelBlock& label, double font_height) {
    double tw = label.width;
    double th = label.empty() ? font_height : label.height;
    // Rectangles get wide padding; the other classic shapes a tighter one.
    double h = th + 2 * kPaddingY;
    double tight_h = th + kPaddingY;
    switch (shape) {
    case NodeShape::Rect:
    case NodeShape::Rounded:
    case NodeShape::Document:
        return {tw + 2 * kPaddingX, shape == NodeShape::Document ? h + 10 : h};
    case NodeShape::Stadium:
        return {tw + tight_h / 2 + kTightPadding, tight_h};
    case NodeShape::Subroutine:
        return {tw + 4 * kTightPadding, tight_h};
    case NodeShape::Cylinder: {
        double w = tw + 2 * kTightPadding;
        return {w, tight_h + cylinder_ry(w)};
    }
    case NodeShape::Circle: {
        double d = std::max(tw, th) + 2 * kTightPadding;
        return {d, d};
    }
    case NodeShape::DoubleCircle: {
        double d = std::max(tw, th) + 4 * kTightPadding;
        return {d, d};
    }
    case NodeShape::Rhombus: {
        // A centred rectangle fits a diamond of width and height s when its width plus height is
        // at most s, so the sum of the label's sides is the minimum and the padding is slack. A 40
        // by 20 label gives 90.
        double s = tw + th + 2 * kPaddingY;
        return {s, s};
    }
    case NodeShape::Hexagon:
    case NodeShape::Asymmetric:
        // The hexagon's two corner insets are a quarter of the height each, and the asymmetric
        // notch is half the height deep, so half the height covers either one and leaves the label
        // its own width plus padding.
        return {tw + 2 * kTightPadding + tight_h / 2, tight_h};
    case NodeShape::Parallelogram:
    case NodeShape::ParallelogramAlt:
    case NodeShape::Trapezoid:
    case NodeShape::TrapezoidAlt:
        // Each slanted side takes half the height in shape_outline, so both together take one full
        // height. A 40 by 20 label gives 40 + 16 + 35 = 91 wide and 35 high.
        return {tw + 2 * kTightPadding + tight_h, tight_h};
    case NodeShape::SmallCircle:
    case NodeShape::FramedCircle:
        return {kSmallCircleDiameter, kSmallCircleDiameter};
    case NodeShape::TextOnly:
        return {tw + 10, th + 10};
    }
    return {tw + 2 * kPaddingX, h};
}

// Builds the outline from four quarter arcs of nine points each, 36 in all, running clockwise on
// screen from the top edge's right end. The straight sides need no points of their own, since they
// are the gaps between one arc's end and the next one's start.
std::vector<Point> rounded_outline(const Rect& r, double radius) {
    // A radius over half of either side would make the arcs overlap. With the Stadium's radius of
    // half the height, the short sides shrink to nothing and the ends become half circles.
    radius = std::min({radius, r.width / 2, r.height / 2});
    std::vector<Point> points;
    const Point corners[] = {{r.right() - radius, r.y + radius},
                             {r.right() - radius, r.bottom() - radius},
                             {r.x + radius, r.bottom() - radius},
                             {r.x + radius, r.y + radius}};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k <= 8; ++k) {
            // y grows downwards, so -90 degrees points up. Corner 0 sweeps from -90 to 0, from top
            // to right, and each later corner starts where the one before ended its turn.
            double angle = (-90 + c * 90 + k * 90.0 / 8) * std::numbers::pi / 180;
            points.push_back(
                {corners[c].x + radius * std::cos(angle), corners[c].y + radius * std::sin(angle)});
        }
    return points;
}

// Gives the polygon that edges are clipped against, in absolute coordinates, so the box must
// already be in its final place. Shapes without a case of their own, such as Cylinder, Document
// and Subroutine, use the plain box, and their edges end on its sides.
std::vector<Point> shape_outline(NodeShape shape, const Rect& r) {
    const double x = r.x, y = r.y, w = r.width, h = r.height;
    const Point c = r.center();
    switch (shape) {
    case NodeShape::Rounded:
        return rounded_outline(r, 5);
    case NodeShape::Stadium:
        return rounded_outline(r, h / 2);
    case NodeShape::Circle:
    case NodeShape::DoubleCircle:
    case NodeShape::SmallCircle:
    case NodeShape::FramedCircle: {
        std::vector<Point> points;
        // The last point stops one step, 11.25 degrees, short of the first, as the polygon closes
        // by itself.
        for (int k = 0; k < kCircleSegments; ++k) {
            double angle = 2 * std::numbers::pi * k / kCircleSegments;
            points.push_back({c.x + w / 2 * std::cos(angle), c.y + h / 2 * std::sin(angle)});
        }
        return points;
    }
    case NodeShape::Rhombus:
        return {{c.x, y}, {x + w, c.y}, {c.x, y + h}, {x, c.y}};
    case NodeShape::Hexagon: {
        double m = h / 4;
        return {{x + m, y},         {x + w - m, y}, {x + w, c.y},
                {x + w - m, y + h}, {x + m, y + h}, {x, c.y}};
    }
    case NodeShape::Parallelogram: {
        double s = h / 2;
        return {{x + s, y}, {x + w, y}, {x + w - s, y + h}, {x, y + h}};
    }
    case NodeShape::ParallelogramAlt: {
        double s = h / 2;
        return {{x, y}, {x + w - s, y}, {x + w, y + h}, {x + s, y + h}};
    }
    case NodeShape::Trapezoid: {
        double s = h / 2;
        return {{x + s, y}, {x + w - s, y}, {x + w, y + h}, {x, y + h}};
    }
    case NodeShape::TrapezoidAlt: {
        double s = h / 2;
        return {{x, y}, {x + w, y}, {x + w - s, y + h}, {x + s, y + h}};
    }
    case NodeShape::Asymmetric:
        // The fifth point is the tip of the notch, half the height in from the left side, which
        // makes this outline concave.
        return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x + h / 2, c.y}};
    default:
        return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    }
}

} // namespace

// The label's centre differs from the box's where a shape's usable room is lopsided. The notch of
// Asymmetric is half the height deep, so a quarter of the height recentres the text between its
// tip and the right side. Document moves up by half of the 10 units that shape_size adds to its
// height.
Point flowchart_label_center(NodeShape shape, const Rect& r) {
    Point c = r.center();
    if (shape == NodeShape::Asymmetric)
        c.x += r.height / 4;
    else if (shape == NodeShape::Cylinder)
        c.y += cylinder_ry(r.width) / 2;
    else if (shape == NodeShape::Document)
        c.y -= 5;
    return c;
}

namespace {

// SVG labels wrap at Mermaid's 200 px, plain ones as well as Markdown strings.
LabelBlock measure(const LabelSource& source, const FontStyle& font) {
    return layout_label(source.text, source.syntax, font, kWrapWidth);
}

// How much of the line is taken off at an end so that it stops where the marker begins instead of
// running through to the tip.
double end_cut(EdgeEnd end) {
    switch (end) {
    case EdgeEnd::Arrow:
        return kArrowLength;
    case EdgeEnd::Circle:
        return kCircleEndDiameter;
    case EdgeEnd::Cross:
        return kCrossEndLength;
    case EdgeEnd::None:
        return 0;
    }
    return 0;
}

} // namespace

FontStyle flowchart_font(double size_px) {
    return FontStyle{size_px, false, false};
}

namespace {

// Lays the chart out in one pass; nodes named in `fixed` take that size and show no label.
std::optional<FlowLayout> layout_single(const Flowchart& chart, const LayoutOptions& options,
                                        double font_size,
                                        const std::map<std::string, Size>& fixed) {
    // The pass has four stages that depend on each other's indices: clusters, chart nodes,
    // placeholders for empty subgraphs, then edges with their label nodes. Only after all are in
    // the graph is it laid out and read back.
    const FontStyle font = flowchart_font(font_size);
    const double font_h = font_height(font);
    FlowLayout out;
    LayeredGraph graph;
    graph.direction = to_layered(chart.direction);
    graph.node_spacing = options.node_spacing;
    // With edge labels, every link spans two half ranks, so that a label can sit on the rank
    // between. Without any, links join neighbouring ranks directly: dot keeps its virtual
    // nodes a node spacing apart, and a half rank of them for every link would spread a
    // dense chart far wider than its nodes need.
    const bool half_ranks =
        std::any_of(chart.edges.begin(), chart.edges.end(), [](const FlowEdge& edge) {
            // This has to match the later test that gives an edge a label node. Invisible edges
            // get none, so their text must not halve the ranks.
            return edge.stroke != EdgeStroke::Invisible && !edge.label.text.empty();
        });
    const int rank_factor = half_ranks ? 2 : 1;
    // Halving the spacing while doubling the rank counts keeps distances the same: with a spacing
    // of 50, an unlabelled link of length 1 spans two ranks of 25.
    graph.rank_spacing = options.rank_spacing / rank_factor;

    // Clusters: subgraph i is cluster i; parents always come before children.
    std::vector<int> owner(chart.nodes.size(), -1);
    // One entry goes to graph.clusters and one to out.clusters for each subgraph, so index s means
    // the same subgraph in both and in the boxes that come back.
    for (std::size_t s = 0; s < chart.subgraphs.size(); ++s) {
        const Subgraph& sub = chart.subgraphs[s];
        PlacedCluster cluster;
        cluster.subgraph = s;
        cluster.title = measure(sub.title, font);
        LayeredGraph::Cluster c;
        c.parent = sub.parent;
        if (!cluster.title.empty()) {
            c.title_width = cluster.title.width + 2 * kClusterTitleGap;
            c.title_height = cluster.title.height + kClusterTitleGap;
        }
        graph.clusters.push_back(c);
        out.clusters.push_back(std::move(cluster));
        // A later subgraph overwrites an earlier one. As children follow their parents, a node
        // listed in both ends up owned by the innermost. Ids that are not nodes are passed over.
        for (const std::string& id : sub.members)
            if (auto it = chart.node_index.find(id); it != chart.node_index.end())
                owner[it->second] = int(s);
    }

    out.nodes.reserve(chart.nodes.size());
    for (std::size_t i = 0; i < chart.nodes.size(); ++i) {
        const FlowNode& node = chart.nodes[i];
        PlacedNode placed;
        placed.node = i;
        placed.label = measure(node.label, font);
        Size size = shape_size(node.shape, placed.label, font_h);
        // A node with a fixed size stands for a block that was laid out beforehand, so its own
        // shape and label have no say in the size.
        if (auto it = fixed.find(node.id); it != fixed.end()) {
            size = it->second;
            placed.label = {};
        }
        placed.box = {0, 0, size.width, size.height};
        // Chart nodes enter the graph first and in order, so node i has the same index in the
        // chart, the graph and out.nodes. Placeholders and label nodes are appended later and
        // therefore never appear among the placed nodes.
        graph.nodes.push_back({size.width, size.height, owner[i]});
        out.nodes.push_back(std::move(placed));
    }

    // A representative node for each subgraph (edges to a subgraph attach there), and a
    // placeholder for subgraphs without nodes, which dot would otherwise drop.
    std::vector<std::size_t> representative(chart.subgraphs.size(), SIZE_MAX);
    // Walking up from a node's owner lets the first node in chart order stand for its whole chain
    // of ancestors. If node 0 lies in subgraph 2 inside subgraph 1, both are represented by node
    // 0.
    for (std::size_t i = 0; i < chart.nodes.size(); ++i)
        for (int s = owner[i]; s >= 0; s = chart.subgraphs[s].parent)
            if (representative[s] == SIZE_MAX)
                representative[s] = i;
    for (std::size_t s = 0; s < chart.subgraphs.size(); ++s)
        if (representative[s] == SIZE_MAX) {
            representative[s] = graph.nodes.size();
            // The placeholder is as wide as the title needs, and at least 20, so that an empty
            // subgraph still gets a visible frame.
            double w = std::max(graph.clusters[s].title_width, 20.0);
            graph.nodes.push_back({w, 10, int(s)});
            for (int p = chart.subgraphs[s].parent; p >= 0; p = chart.subgraphs[p].parent)
                if (representative[p] == SIZE_MAX)
                    representative[p] = representative[s];
        }

    auto subgraph_of = [&](const std::string& id) -> int {
        for (std::size_t s = 0; s < chart.subgraphs.size(); ++s)
            if (chart.subgraphs[s].id == id)
                return int(s);
        return -1;
    };
    // Lists a cluster and its ancestors from the innermost outwards, which lets the first match
    // between two chains be the innermost common one. A cluster of -1 gives an empty chain.
    auto cluster_chain = [&](int cluster) {
        std::vector<int> chain;
        for (int c = cluster; c >= 0; c = chart.subgraphs[c].parent)
            chain.push_back(c);
        return chain;
    };

    // Ties a chart edge to what stands for it in the graph: one layout edge, or two consecutive
    // ones when label_node is set. The list of these runs parallel to chart.edges.
    struct EdgeEnds {
        std::size_t from_node, to_node;
        int from_cluster, to_cluster; // when the end is a subgraph
        std::size_t first_layout_edge;
        std::optional<std::size_t> label_node;
    };
    std::vector<EdgeEnds> ends;
    ends.reserve(chart.edges.size());
    std::map<std::string, int> subgraph_ids;
    for (std::size_t s = 0; s < chart.subgraphs.size(); ++s)
        subgraph_ids[chart.subgraphs[s].id] = int(s);
    for (const FlowEdge& edge : chart.edges) {
        EdgeEnds e{};
        // Node ids win over subgraph ids. An end at a subgraph is routed to its representative
        // node, and the cluster index is kept so that the path can later be cut at the frame
        // instead of at that node.
        auto resolve = [&](const std::string& id, std::size_t& node, int& cluster) {
            cluster = -1;
            if (auto it = chart.node_index.find(id); it != chart.node_index.end()) {
                node = it->second;
                return;
            }
            auto sub = subgraph_ids.find(id);
            cluster = sub == subgraph_ids.end() ? subgraph_of(id) : sub->second;
            node = cluster >= 0 ? representative[cluster] : 0;
        };
        resolve(edge.from, e.from_node, e.from_cluster);
        resolve(edge.to, e.to_node, e.to_cluster);
        e.first_layout_edge = graph.edges.size();
        LabelBlock label = measure(edge.label, font);
        if (!label.empty() && edge.stroke != EdgeStroke::Invisible) {
            // The label is a node of its own on the middle rank, in the innermost cluster
            // that holds both ends.
            auto a = cluster_chain(e.from_cluster >= 0 ? chart.subgraphs[e.from_cluster].parent
                                                       : graph.nodes[e.from_node].cluster);
            auto b = cluster_chain(e.to_cluster >= 0 ? chart.subgraphs[e.to_cluster].parent
                                                     : graph.nodes[e.to_node].cluster);
            // For an end that is a subgraph the chain begins at its parent, which keeps the label
            // outside the frame it points to. Chains 3, 1 and 2, 1 meet in cluster 1; chains with
            // nothing in common leave -1, the top level.
            int common = -1;
            for (int c : a)
                if (std::find(b.begin(), b.end(), c) != b.end()) {
                    common = c;
                    break;
                }
            // The index is taken before the push, when it equals the current node count.
            e.label_node = graph.nodes.size();
            graph.nodes.push_back({label.width + 2 * kEdgeLabelPadding,
                                   label.height + 2 * kEdgeLabelPadding, common});
            // The two halves must be pushed one after the other, from start to label and from
            // label to end, because the second is later found at first_layout_edge + 1. Each spans
            // the edge's length in half ranks, so together they match an unlabelled link.
            graph.edges.push_back({e.from_node, *e.label_node, edge.length, 1});
            graph.edges.push_back({*e.label_node, e.to_node, edge.length, 1});
        } else {
            graph.edges.push_back({e.from_node, e.to_node, rank_factor * edge.length, 1});
        }
        ends.push_back(e);
    }

    auto laid = layered_layout(graph);
    if (!laid)
        return std::nullopt;

    Rect bounds;
    bool empty = true;
    // The boxes have held only sizes until now. The layout returns centres, so half the size is
    // taken off: centre 100 and width 40 give x = 80. The outline has to follow, since it is built
    // from the placed box.
    for (PlacedNode& placed : out.nodes) {
        Point c = laid->centers[placed.node];
        placed.box.x = c.x - placed.box.width / 2;
        placed.box.y = c.y - placed.box.height / 2;
        placed.outline = shape_outline(chart.nodes[placed.node].shape, placed.box);
        include(bounds, empty, placed.box);
    }
    // The title sits in the strip reserved through title_height: a 20 high title at the top of a
    // frame at y = 0 has its centre at 4 + 10 = 14.
    for (std::size_t s = 0; s < out.clusters.size(); ++s) {
        PlacedCluster& cluster = out.clusters[s];
        cluster.box = laid->cluster_boxes[s];
        cluster.title_center = {cluster.box.center().x,
                                cluster.box.y + kClusterTitleGap / 2 + cluster.title.height / 2};
        include(bounds, empty, cluster.box);
    }

    for (std::size_t i = 0; i < chart.edges.size(); ++i) {
        const FlowEdge& edge = chart.edges[i];
        const EdgeEnds& e = ends[i];
        // An invisible link has already done its work by shaping the ranks. Skipping it makes
        // out.edges shorter than chart.edges, so a placed edge must be traced back through its
        // edge field, not its position.
        if (edge.stroke == EdgeStroke::Invisible)
            continue;
        PlacedEdge placed;
        placed.edge = i;
        placed.path = laid->edge_paths[e.first_layout_edge];
        if (e.label_node) {
            // As Mermaid draws it: a basis curve through the route's points, the label's
            // centre among them.
            const CubicPath& second = laid->edge_paths[e.first_layout_edge + 1];
            // Path points come as a start followed by groups of three, so steps of three pick the
            // knots and leave out the control points. The second half skips its first knot, so the
            // join at the label is counted once.
            std::vector<Point> route;
            for (const CubicPath* piece : {static_cast<const CubicPath*>(&placed.path), &second})
                for (std::size_t k = route.empty() ? 0 : 3; k < piece->points.size(); k += 3)
                    route.push_back(piece->points[k]);
            placed.label = measure(edge.label, font);
            Point c = laid->centers[*e.label_node];
            // A basis curve only passes through a point that lies midway between its
            // neighbours on a line, so the label's rank edges go in on each side of the
            // centre: the curve then crosses the label's middle along the rank direction.
            std::size_t at = (placed.path.points.size() - 1) / 3;
            // `at` is the last knot of the first half: 7 points give index 2. The label needs a
            // neighbour on both sides of it, or there is no direction of travel to align with.
            if (at > 0 && at + 1 < route.size()) {
                bool vertical = chart.direction == FlowDirection::TopDown ||
                                chart.direction == FlowDirection::BottomUp;
                double half =
                    (vertical ? placed.label.height : placed.label.width) / 2 + kEdgeLabelPadding;
                Point before = route[at - 1], after = route[at + 1];
                double travel = vertical ? after.y - before.y : after.x - before.x;
                // The extra points go in only when the neighbours are further apart than the
                // padded label is long. In a shorter gap they could overshoot a neighbour and make
                // the curve double back.
                if (std::abs(travel) > 2 * half) {
                    // Travel is negative when the link runs against the axis, as in a bottom-up
                    // chart, and the sign then swaps the sides so that `in` is still met first.
                    double s = travel > 0 ? half : -half;
                    Point in = vertical ? Point{c.x, c.y - s} : Point{c.x - s, c.y};
                    Point out = vertical ? Point{c.x, c.y + s} : Point{c.x + s, c.y};
                    route[at] = c;
                    // Inserting `out` behind the centre first leaves the index `at` valid for
                    // `in`. The route then reads before, in, centre, out, after.
                    route.insert(route.begin() + std::ptrdiff_t(at) + 1, out);
                    route.insert(route.begin() + std::ptrdiff_t(at), in);
                }
            }
            placed.path = basis_path(route);
            placed.label_box = edge_label_box(c, placed.label);
            include(bounds, empty, *placed.label_box);
        }
        // Builds the test for being inside an edge's end. The frame is copied into the closure,
        // while the node's outline is held by reference, which works because out.nodes no longer
        // changes at this stage. A node index is used only when the end is a chart node.
        auto inside_test = [&](std::size_t node, int cluster) -> InsideTest {
            if (cluster >= 0) {
                Rect box = out.clusters[cluster].box;
                return [box](Point p) { return box.contains(p); };
            }
            const PlacedNode& target = out.nodes[node];
            return [&target](Point p) { return polygon_contains(target.outline, p); };
        };
        // Self loops start and end on the outline already only when dot clipped them.
        clip_path_start(placed.path, inside_test(e.from_node, e.from_cluster));
        clip_path_end(placed.path, inside_test(e.to_node, e.to_cluster));
        // The tip is recorded after clipping and before shortening, so the marker touches the
        // outline while the line stops at the marker's back. Swapping these steps would leave the
        // marker short of the node.
        if (edge.start != EdgeEnd::None) {
            placed.start_tip = placed.path.start();
            shorten_path_start(placed.path, end_cut(edge.start));
        }
        if (edge.end != EdgeEnd::None) {
            placed.end_tip = placed.path.end();
            shorten_path_end(placed.path, end_cut(edge.end));
        }
        // Control points are counted too. A cubic curve stays within the hull of its control
        // points, so the bounds cover it without sampling, though they may be slightly larger than
        // needed.
        for (const Point& p : placed.path.points)
            include(bounds, empty, {p.x, p.y, 0, 0});
        out.edges.push_back(std::move(placed));
    }
    out.bounds = bounds;
    return out;
}

// A subgraph with a direction of its own and no links across its border is laid out by
// itself in that direction and placed into the chart as one block, as Mermaid does. Links
// across the border tie the subgraph into the chart's ranks, so there it keeps the chart's
// direction.
std::vector<std::size_t> separate_subgraphs(const Flowchart& chart) {
    std::map<std::string, int> owner; // node id to its innermost subgraph
    for (std::size_t s = 0; s < chart.subgraphs.size(); ++s)
        for (const std::string& id : chart.subgraphs[s].members)
            owner[id] = int(s);
    // A subgraph counts as being within itself, and -1, the top level, is within none.
    auto within = [&](int sub, int ancestor) {
        for (int c = sub; c >= 0; c = chart.subgraphs[c].parent)
            if (c == ancestor)
                return true;
        return false;
    };
    auto subgraph_of_end = [&](const std::string& id) -> int {
        if (chart.node_index.contains(id)) {
            auto it = owner.find(id);
            return it == owner.end() ? -1 : it->second;
        }
        for (std::size_t s = 0; s < chart.subgraphs.size(); ++s)
            if (chart.subgraphs[s].id == id)
                return int(s); // the subgraph itself counts as its own border
        return -1;
    };
    std::vector<std::size_t> chosen;
    for (std::size_t s = 0; s < chart.subgraphs.size(); ++s) {
        const Subgraph& sub = chart.subgraphs[s];
        // Without a direction, or with the same one as the chart, a layout of its own would gain
        // nothing.
        if (!sub.direction || *sub.direction == chart.direction)
            continue;
        // Only the outermost candidate is taken, which relies on parents coming before children.
        // Those nested in it are looked at again when layout_flowchart runs on the block's
        // contents, and are then compared with the block's direction.
        bool nested_in_chosen = false;
        for (std::size_t c : chosen)
            nested_in_chosen = nested_in_chosen || within(int(s), int(c));
        if (nested_in_chosen)
            continue;
        bool separate = true;
        // A link may have both ends inside or both outside. One end on each side rules the
        // subgraph out, and so does a link to the subgraph itself, even from one of its own nodes.
        for (const FlowEdge& edge : chart.edges) {
            int a = subgraph_of_end(edge.from), b = subgraph_of_end(edge.to);
            bool a_is_border = a == int(s) && !chart.node_index.contains(edge.from);
            bool b_is_border = b == int(s) && !chart.node_index.contains(edge.to);
            if (a_is_border || b_is_border || within(a, int(s)) != within(b, int(s)))
                separate = false;
        }
        if (separate)
            chosen.push_back(s);
    }
    return chosen;
}

// Shifts whatever holds absolute coordinates, the bounds included. A coordinate field added to the
// layout types has to be moved here as well, or it would stay behind when a block is put in its
// place.
void translate(FlowLayout& layout, double dx, double dy) {
    for (PlacedNode& node : layout.nodes) {
        node.box.x += dx;
        node.box.y += dy;
        for (Point& p : node.outline)
            p = {p.x + dx, p.y + dy};
    }
    for (PlacedEdge& edge : layout.edges) {
        for (Point& p : edge.path.points)
            p = {p.x + dx, p.y + dy};
        for (auto* tip : {&edge.start_tip, &edge.end_tip})
            if (*tip)
                **tip = {(*tip)->x + dx, (*tip)->y + dy};
        if (edge.label_box) {
            edge.label_box->x += dx;
            edge.label_box->y += dy;
        }
    }
    for (PlacedCluster& cluster : layout.clusters) {
        cluster.box.x += dx;
        cluster.box.y += dy;
        cluster.title_center = {cluster.title_center.x + dx, cluster.title_center.y + dy};
    }
    layout.bounds.x += dx;
    layout.bounds.y += dy;
}

} // namespace

std::optional<FlowLayout> layout_flowchart(const Flowchart& chart, const LayoutOptions& options,
                                           double font_size) {
    // The recursion ends because a block's contents leave out the block's own subgraph, so each
    // level has fewer subgraphs than the one above.
    std::vector<std::size_t> chosen = separate_subgraphs(chart);
    if (chosen.empty())
        return layout_single(chart, options, font_size, {});
    const FontStyle font = flowchart_font(font_size);
    auto inside = [&](int sub, std::size_t root) {
        for (int c = sub; c >= 0; c = chart.subgraphs[c].parent)
            if (c == int(root))
                return true;
        return false;
    };
    std::map<std::string, int> owner;
    for (std::size_t s = 0; s < chart.subgraphs.size(); ++s)
        for (const std::string& id : chart.subgraphs[s].members)
            owner[id] = int(s);
    auto owner_of = [&](const std::string& id) {
        auto it = owner.find(id);
        return it == owner.end() ? -1 : it->second;
    };

    // Each chosen subgraph's contents as a chart of their own, laid out in its direction.
    struct Block {
        std::size_t subgraph;
        std::string node_id; // the stand-in node in the reduced chart
        FlowLayout layout;
        Flowchart contents;
        // The inner layout numbers edges and subgraphs from zero, and these lists lead back to the
        // chart's numbers. Nodes need no such list, as they are found again by id.
        std::vector<std::size_t> edge_map, subgraph_map; // contents index to chart index
        LabelBlock title;
        Size size;
    };
    std::vector<Block> blocks;
    std::vector<int> block_of_subgraph(chart.subgraphs.size(), -1);
    for (std::size_t root : chosen) {
        Block block;
        block.subgraph = root;
        block.node_id = "\x01" + chart.subgraphs[root].id;
        Flowchart& sub = block.contents;
        sub.direction = *chart.subgraphs[root].direction;
        sub.class_defs = chart.class_defs;
        sub.default_link_style = chart.default_link_style;
        for (const FlowNode& node : chart.nodes)
            if (inside(owner_of(node.id), root)) {
                sub.node_index[node.id] = sub.nodes.size();
                sub.nodes.push_back(node);
            }
        std::vector<int> new_index(chart.subgraphs.size(), -1);
        for (std::size_t s = 0; s < chart.subgraphs.size(); ++s)
            if (s != root && inside(int(s), root)) {
                Subgraph copy = chart.subgraphs[s];
                // Direct children of the root move to the top level. Other parents have already
                // been renumbered, since they come first: with root 2, subgraph 3 inside it
                // becomes 0 with parent -1, and subgraph 4 inside 3 gets parent 0.
                copy.parent = copy.parent == int(root) ? -1 : new_index[copy.parent];
                new_index[s] = int(sub.subgraphs.size());
                sub.subgraphs.push_back(std::move(copy));
                block.subgraph_map.push_back(s);
            }
        // One end inside is enough to claim the link, because separate_subgraphs has ruled out
        // subgraphs with links across their border.
        for (std::size_t e = 0; e < chart.edges.size(); ++e)
            if (sub.node_index.contains(chart.edges[e].from) ||
                sub.node_index.contains(chart.edges[e].to) ||
                std::any_of(sub.subgraphs.begin(), sub.subgraphs.end(), [&](const Subgraph& g) {
                    return g.id == chart.edges[e].from || g.id == chart.edges[e].to;
                })) {
                sub.edges.push_back(chart.edges[e]);
                block.edge_map.push_back(e);
            }
        auto laid = layout_flowchart(sub, options, font_size);
        if (!laid)
            return std::nullopt;
        block.layout = std::move(*laid);
        block.title = measure(chart.subgraphs[root].title, font);
        double title_h = block.title.empty() ? 0 : block.title.height + kClusterTitleGap;
        // Room for the contents, a margin on all sides and the title strip. Contents of 100 by 60
        // with a title of 120 by 20 give a width of max(116, 136) = 136 and a height of 60 + 16 +
        // 28 = 104.
        block.size = {std::max(block.layout.bounds.width + 2 * kClusterMargin,
                               block.title.width + 2 * kClusterTitleGap),
                      block.layout.bounds.height + 2 * kClusterMargin + title_h};
        block_of_subgraph[root] = int(blocks.size());
        blocks.push_back(std::move(block));
    }

    // The chart with every block replaced by its stand-in node.
    Flowchart reduced;
    reduced.direction = chart.direction;
    std::map<std::string, Size> fixed;
    std::vector<std::size_t> reduced_edges, reduced_subgraphs;
    auto in_block = [&](int sub) {
        for (const Block& b : blocks)
            if (inside(sub, b.subgraph))
                return true;
        return false;
    };
    for (const FlowNode& node : chart.nodes)
        if (!in_block(owner_of(node.id))) {
            reduced.node_index[node.id] = reduced.nodes.size();
            reduced.nodes.push_back(node);
        }
    std::vector<int> reduced_index(chart.subgraphs.size(), -1);
    for (std::size_t s = 0; s < chart.subgraphs.size(); ++s) {
        if (in_block(int(s)))
            continue;
        Subgraph copy = chart.subgraphs[s];
        // The parent of a subgraph outside the blocks is itself outside them and comes earlier, so
        // its new index is known by now.
        copy.parent = copy.parent >= 0 ? reduced_index[copy.parent] : -1;
        std::erase_if(copy.members,
                      [&](const std::string& id) { return !reduced.node_index.contains(id); });
        reduced_index[s] = int(reduced.subgraphs.size());
        reduced.subgraphs.push_back(std::move(copy));
        reduced_subgraphs.push_back(s);
    }
    for (const Block& block : blocks) {
        FlowNode stand_in;
        stand_in.id = block.node_id;
        stand_in.label = {};
        reduced.node_index[stand_in.id] = reduced.nodes.size();
        reduced.nodes.push_back(stand_in);
        fixed[stand_in.id] = block.size;
        int parent = chart.subgraphs[block.subgraph].parent;
        if (parent >= 0 && reduced_index[parent] >= 0)
            reduced.subgraphs[reduced_index[parent]].members.push_back(stand_in.id);
    }
    for (std::size_t e = 0; e < chart.edges.size(); ++e) {
        bool taken = false;
        for (const Block& block : blocks)
            taken = taken || std::find(block.edge_map.begin(), block.edge_map.end(), e) !=
                                 block.edge_map.end();
        if (!taken) {
            reduced.edges.push_back(chart.edges[e]);
            reduced_edges.push_back(e);
        }
    }
    // This calls the single pass, not layout_flowchart: the choice of separate subgraphs has been
    // made, and those left keep the chart's direction.
    auto laid = layout_single(reduced, options, font_size, fixed);
    if (!laid)
        return std::nullopt;

    // Back to the chart's own indices, blocks moved into their stand-ins' places.
    FlowLayout out;
    Rect bounds = laid->bounds;
    auto grow = [&](const Rect& r) {
        double x0 = std::min(bounds.x, r.x), y0 = std::min(bounds.y, r.y);
        double x1 = std::max(bounds.right(), r.right()), y1 = std::max(bounds.bottom(), r.bottom());
        bounds = {x0, y0, x1 - x0, y1 - y0};
    };
    for (PlacedNode& node : laid->nodes) {
        const std::string& id = reduced.nodes[node.node].id;
        if (fixed.contains(id))
            continue;
        node.node = chart.node_index.at(id);
        out.nodes.push_back(std::move(node));
    }
    for (PlacedEdge& edge : laid->edges) {
        // The edge field is an index into the reduced chart, and reduced_edges was filled in step
        // with that chart's edges.
        edge.edge = reduced_edges[edge.edge];
        out.edges.push_back(std::move(edge));
    }
    for (PlacedCluster& cluster : laid->clusters) {
        cluster.subgraph = reduced_subgraphs[cluster.subgraph];
        out.clusters.push_back(std::move(cluster));
    }
    for (Block& block : blocks) {
        const PlacedNode& stand_in = laid->nodes[reduced.node_index.at(block.node_id)];
        Rect box = stand_in.box;
        double title_h = block.title.empty() ? 0 : block.title.height + kClusterTitleGap;
        // Contents are centred across, as a long title can make the block wider than they are, and
        // hang below the title strip. In the 136 by 104 example at the origin they start at x =
        // 18, y = 28 + 8 = 36.
        double content_x = box.x + (box.width - block.layout.bounds.width) / 2;
        translate(block.layout, content_x - block.layout.bounds.x,
                  box.y + title_h + kClusterMargin - block.layout.bounds.y);
        for (PlacedNode& node : block.layout.nodes) {
            // The index refers to the block's contents, so it goes through the id to reach the
            // chart's own index. For blocks nested deeper, the recursive call has already mapped
            // its results to these contents.
            node.node = chart.node_index.at(block.contents.nodes[node.node].id);
            out.nodes.push_back(std::move(node));
        }
        for (PlacedEdge& edge : block.layout.edges) {
            edge.edge = block.edge_map[edge.edge];
            out.edges.push_back(std::move(edge));
        }
        for (PlacedCluster& cluster : block.layout.clusters) {
            cluster.subgraph = block.subgraph_map[cluster.subgraph];
            out.clusters.push_back(std::move(cluster));
        }
        PlacedCluster frame;
        frame.subgraph = block.subgraph;
        frame.box = box;
        frame.title = block.title;
        frame.title_center = {box.center().x,
                              box.y + kClusterTitleGap / 2 + block.title.height / 2};
        out.clusters.push_back(std::move(frame));
        grow(box);
    }
    // Blocks were appended after the rest. Sorting restores chart order, so the result does not
    // depend on which subgraphs were laid out separately. Indices are unique, so an unstable sort
    // will do.
    std::sort(out.nodes.begin(), out.nodes.end(),
              [](const PlacedNode& a, const PlacedNode& b) { return a.node < b.node; });
    std::sort(out.edges.begin(), out.edges.end(),
              [](const PlacedEdge& a, const PlacedEdge& b) { return a.edge < b.edge; });
    // Enclosing subgraphs are drawn first, so their fill lies under the nested ones.
    std::sort(
        out.clusters.begin(), out.clusters.end(),
        [](const PlacedCluster& a, const PlacedCluster& b) { return a.subgraph < b.subgraph; });
    out.bounds = bounds;
    return out;
}

// Writes the layout as text, one line per item in layout order, with coordinates rounded to whole
// units, so differences below that do not show.
std::string dump_flowchart_layout(const Flowchart& chart, const FlowLayout& layout) {
    std::string out;
    char buffer[256];
    // Returns a copy, as the buffer is shared and overwritten by the next number formatted. Ids
    // are appended as strings outside it, so its size does not limit them.
    auto rect = [&](const Rect& r) {
        std::snprintf(buffer, sizeof buffer, "(%.0f,%.0f %.0fx%.0f)", r.x, r.y, r.width, r.height);
        return std::string(buffer);
    };
    out += "bounds " + rect(layout.bounds) + "\n";
    for (const PlacedCluster& cluster : layout.clusters) {
        out += "cluster " + chart.subgraphs[cluster.subgraph].id + " " + rect(cluster.box);
        std::snprintf(buffer, sizeof buffer, " title=(%.0f,%.0f)\n", cluster.title_center.x,
                      cluster.title_center.y);
        out += buffer;
    }
    for (const PlacedNode& node : layout.nodes)
        out += "node " + chart.nodes[node.node].id + " " +
               shape_name(chart.nodes[node.node].shape) + " " + rect(node.box) +
               " lines=" + std::to_string(node.label.lines.size()) + "\n";
    for (const PlacedEdge& edge : layout.edges) {
        const FlowEdge& source = chart.edges[edge.edge];
        out += "edge " + source.from + "->" + source.to;
        // The piece count follows from a path having one start point and three more per cubic: 7
        // points are 2 pieces. The ends printed are those of the shortened line, so the end tip is
        // given separately.
        std::snprintf(buffer, sizeof buffer, " from=(%.0f,%.0f) to=(%.0f,%.0f) pieces=%zu",
                      edge.path.start().x, edge.path.start().y, edge.path.end().x,
                      edge.path.end().y, (edge.path.points.size() - 1) / 3);
        out += buffer;
        if (edge.end_tip) {
            std::snprintf(buffer, sizeof buffer, " tip=(%.0f,%.0f)", edge.end_tip->x,
                          edge.end_tip->y);
            out += buffer;
        }
        if (edge.label_box)
            out += " label=" + rect(*edge.label_box);
        out += "\n";
    }
    return out;
}

} // namespace mermaid
