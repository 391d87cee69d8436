/*
 * Lays out a block diagram and hands it on as a flowchart with placed nodes, clusters and edges.
 * BlockPlacer works in three passes that must run in this order: measure() goes from the leaves up
 * and finds sizes and grid places, place() goes from the root down and turns them into boxes, and
 * build() makes outlines, link paths and bounds from the boxes. The passes share vectors indexed
 * by block number, with block 0 as the outer grid. dump_block_layout() prints the result as text,
 * rounded to whole units.
 */
#include "block_model.h"

#include "edge_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace mermaid {

namespace {

constexpr double kPadding = 8; // between cells and around a composite's cells
constexpr double kWrapWidth = 200;
constexpr double kArrowLength = 8;
constexpr double kEdgeLabelPadding = 2;
constexpr double kArrowShaftInset = 4; // a block arrow's shaft, from the head's edges
constexpr int kCircleSegments = 32;

bool is_slanted(NodeShape shape) {
    return shape == NodeShape::Parallelogram || shape == NodeShape::ParallelogramAlt ||
           shape == NodeShape::Trapezoid || shape == NodeShape::TrapezoidAlt;
}

// The text's width plus what a slanted shape keeps straight around it.
double slanted_core(NodeShape shape, double text_width) {
    // natural_size() and box_in_cell() add the height to this figure, and outline() halves what
    // exceeds it, so a slanted side runs over half the height. A text 40 wide gives 48, or 56 for
    // TrapezoidAlt.
    return text_width + (shape == NodeShape::TrapezoidAlt ? 2 : 1) * kPadding;
}

// A block's own size around its label, before its row's cells stretch it.
Size natural_size(const Block& b, const LabelBlock& label, double font_h) {
    // An empty label counts as one line high, so the block does not collapse.
    const double tw = label.width, th = label.empty() ? font_h : label.height;
    const double p = kPadding;
    if (b.arrow != BlockArrow::None) {
        // The two heads are h / 2 long each and take h together, which leaves tw + p for the text.
        // A text of 40 x 16 gives h = 32 and a width of 80.
        double h = th + 2 * p;
        return {tw + p + h, h};
    }
    switch (b.shape) {
    case NodeShape::Rect:
        return {tw + 4 * p, th + 2 * p};
    case NodeShape::Rounded:
        return {tw + 2 * p, th + 2 * p};
    case NodeShape::Stadium:
    case NodeShape::Asymmetric:
        // For Asymmetric, (th + p) / 4 is the depth of the notch that outline() cuts, a quarter of
        // the height.
        return {tw + p + (th + p) / 4, th + p};
    case NodeShape::Subroutine:
        return {tw + 3 * p, th + p};
    case NodeShape::Cylinder: {
        // ry grows more slowly than the width and stays below 25. For w = 125 it is 62.5 / 5 =
        // 12.5, which adds 37.5 to the height.
        double w = tw + p, ry = w / 2 / (2.5 + w / 50);
        return {w, th + p + 3 * ry};
    }
    case NodeShape::Circle:
        return {std::max(tw, th) + p, std::max(tw, th) + p};
    case NodeShape::DoubleCircle:
        return {std::max(tw, th) + 4 * p, std::max(tw, th) + 4 * p};
    case NodeShape::Rhombus:
        // A text of tw x th fits into a diamond whose width and height are both tw + th; the 2 * p
        // is room to spare. A text of 40 x 16 gives 72.
        return {tw + th + 2 * p, tw + th + 2 * p};
    case NodeShape::Hexagon:
        // (th + p) / 2 pays for the two pointed ends, each a quarter of the height wide in
        // outline().
        return {tw + p + (th + p) / 2, th + p};
    case NodeShape::TrapezoidAlt:
        // This shape is p taller than the other slanted ones, and its width grows by the same p to
        // keep the slant at half the height.
        return {slanted_core(b.shape, tw) + th + 2 * p, th + 2 * p};
    case NodeShape::Parallelogram:
    case NodeShape::ParallelogramAlt:
    case NodeShape::Trapezoid:
        return {slanted_core(b.shape, tw) + th + p, th + p};
    default:
        return {tw + 4 * p, th + 2 * p};
    }
}

// Where a block sits in its cell: most shapes fill it; stadiums, circles, diamonds and block
// arrows keep their own size, centred; slanted shapes take the cell's height and as much width
// as their slant asks for.
Rect box_in_cell(const Block& b, const Rect& cell, Size natural, double text_width) {
    // Caps the size at the cell's before centring, so the box does not stick out of the cell. A
    // size of 60 x 24 in a cell of 100 x 40 sits 20 in and 8 down.
    auto centred = [&](double w, double h) {
        w = std::min(w, cell.width);
        h = std::min(h, cell.height);
        return Rect{cell.x + (cell.width - w) / 2, cell.y + (cell.height - h) / 2, w, h};
    };
    if (b.arrow != BlockArrow::None)
        return centred(natural.width, natural.height);
    switch (b.shape) {
    case NodeShape::Stadium:
    case NodeShape::Circle:
    case NodeShape::Rhombus:
        return centred(natural.width, natural.height);
    case NodeShape::DoubleCircle: {
        // Unlike Circle, a double circle grows with its cell, up to the shorter side.
        double d = std::min(cell.width, cell.height);
        return centred(d, d);
    }
    default:
        // The cell's height replaces the natural one in the width too: a Parallelogram with a text
        // 40 wide in a cell of 200 x 40 becomes 48 + 40 = 88 wide.
        if (is_slanted(b.shape))
            return centred(slanted_core(b.shape, text_width) + cell.height, cell.height);
        return cell;
    }
}

// Block arrows in their w x h box: the head is h/2 long and as tall as the box, the shaft a
// little thinner; an up or down arrow's head is a low roof over the shaft.
std::vector<Point> arrow_outline(BlockArrow arrow, const Rect& r) {
    // The points are given from the box's corner and moved into place at the end. For w = 80 and h
    // = 32, m is 16: a Right arrow's shaft spans x 16 to 64 and y 4 to 28, and its tip is at (80,
    // 16). The shaft starts at m even on the side without a head, which keeps it centred in the
    // box.
    const double w = r.width, h = r.height, m = h / 2, i = kArrowShaftInset;
    std::vector<Point> uv;
    switch (arrow) {
    case BlockArrow::Right:
        uv = {{m, i}, {w - m, i}, {w - m, 0}, {w, m}, {w - m, h}, {w - m, h - i}, {m, h - i}};
        break;
    case BlockArrow::Left:
        uv = {{0, m}, {m, 0}, {m, i}, {w - m, i}, {w - m, h - i}, {m, h - i}, {m, h}};
        break;
    case BlockArrow::Horizontal:
        uv = {{0, m}, {m, 0},     {m, i},         {w - m, i}, {w - m, 0},
              {w, m}, {w - m, h}, {w - m, h - i}, {m, h - i}, {m, h}};
        break;
    case BlockArrow::Up:
        // The head is as wide as the box but just i high, and the shaft's free end stops i short
        // of the box's edge.
        uv = {{m, h - i}, {m, i}, {0, i}, {w / 2, 0}, {w, i}, {w - m, i}, {w - m, h - i}};
        break;
    case BlockArrow::Down:
        uv = {{m, i}, {w - m, i}, {w - m, h - i}, {w, h - i}, {w / 2, h}, {0, h - i}, {m, h - i}};
        break;
    default: // Vertical
        uv = {{w / 2, 0}, {w, i},     {w - m, i}, {w - m, h - i}, {w, h - i},
              {w / 2, h}, {0, h - i}, {m, h - i}, {m, i},         {0, i}};
        break;
    }
    std::vector<Point> out;
    out.reserve(uv.size());
    for (Point p : uv)
        out.push_back({r.x + p.x, r.y + p.y});
    return out;
}

// The polygon that build() stores with the node and clips links against. Shapes without a case of
// their own, such as Stadium and Cylinder, get their bounding rectangle, so links stop at that.
std::vector<Point> outline(const Block& b, const Rect& r, double text_width) {
    const double x = r.x, y = r.y, w = r.width, h = r.height;
    const Point c = r.center();
    if (b.arrow != BlockArrow::None)
        return arrow_outline(b.arrow, r);
    // A slanted side runs over half the width the straight part leaves.
    const double slant =
        is_slanted(b.shape) ? std::max(0.0, (w - slanted_core(b.shape, text_width)) / 2) : 0;
    switch (b.shape) {
    case NodeShape::Circle:
    case NodeShape::DoubleCircle: {
        std::vector<Point> points;
        // A polygon of 32 corners, 11.25 degrees apart, stands for the circle. It starts at the
        // right, and as y points down, k = 8 is the bottom.
        for (int k = 0; k < kCircleSegments; ++k) {
            double a = 2 * std::numbers::pi * k / kCircleSegments;
            points.push_back({c.x + w / 2 * std::cos(a), c.y + h / 2 * std::sin(a)});
        }
        return points;
    }
    case NodeShape::Rhombus:
        return {{c.x, y}, {x + w, c.y}, {c.x, y + h}, {x, c.y}};
    case NodeShape::Hexagon:
        return {{x + h / 4, y},         {x + w - h / 4, y}, {x + w, c.y},
                {x + w - h / 4, y + h}, {x + h / 4, y + h}, {x, c.y}};
    case NodeShape::Parallelogram:
        return {{x + slant, y}, {x + w, y}, {x + w - slant, y + h}, {x, y + h}};
    case NodeShape::ParallelogramAlt:
        return {{x, y}, {x + w - slant, y}, {x + w, y + h}, {x + slant, y + h}};
    case NodeShape::Trapezoid:
        return {{x + slant, y}, {x + w - slant, y}, {x + w, y + h}, {x, y + h}};
    case NodeShape::TrapezoidAlt:
        return {{x, y}, {x + w, y}, {x + w - slant, y + h}, {x + slant, y + h}};
    case NodeShape::Asymmetric:
        // The fifth point bends the left side inwards by a quarter of the height, so this outline
        // is not convex.
        return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x + h / 4, c.y}};
    default:
        return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    }
}

// One object serves a single run(), which moves m_out away. The constructor gives the per-block
// vectors their full size, so the recursive passes can write to them by index.
class BlockPlacer {
public:
    BlockPlacer(const BlockDiagram& diagram, double font_size)
        : m_diagram(diagram)
        , m_font{font_size, false, false}
        , m_font_height(font_height(m_font))
        , m_sizes(diagram.blocks.size())
        , m_labels(diagram.blocks.size())
        , m_grid(diagram.blocks.size())
        , m_cell(diagram.blocks.size())
        , m_used(diagram.blocks.size())
        , m_boxes(diagram.blocks.size()) {}

    BlockLayout run() {
        // The root gets a slot of exactly its measured size, so the outer grid itself has no spare
        // width to share out.
        Size root = measure(0);
        place(0, {0, 0, root.width, root.height});
        build();
        return std::move(m_out);
    }

private:
    // Without a column count the children go in one row: spans of 1, 2 and 1 give 4 columns. The
    // result is at least 1, even for a composite without children.
    int columns_of(const Block& b) const {
        int count = 0;
        for (std::size_t c : b.children)
            count += m_diagram.blocks[c].span;
        return b.columns > 0 ? b.columns : std::max(count, 1);
    }

    // Sizes bottom-up: every child of a composite gets the largest child's cell, times its span.
    Size measure(std::size_t index) {
        const Block& b = m_diagram.blocks[index];
        if (!b.composite) {
            // A space has no label and no size, but the grid loop further down still gives it
            // cells, which is how it leaves a gap.
            if (!b.space)
                m_labels[index] = layout_label(b.label.text, b.label.syntax, m_font, kWrapWidth);
            m_sizes[index] = b.space ? Size{0, 0} : natural_size(b, m_labels[index], m_font_height);
            return m_sizes[index];
        }
        double cell_w = 0, cell_h = 0;
        for (std::size_t c : b.children) {
            Size s = measure(c);
            const int span = m_diagram.blocks[c].span;
            // A block over several columns also covers the gaps between them, so these come off
            // before the division: 108 wide over 2 columns asks for cells of (108 - 8) / 2 = 50.
            cell_w = std::max(cell_w, (s.width - kPadding * (span - 1)) / span);
            cell_h = std::max(cell_h, s.height);
        }
        if (b.children.empty())
            cell_w = cell_h = 2 * kPadding;
        m_cell[index] = {cell_w, cell_h};
        // Rows fill left to right; a block that does not fit in what is left starts a row.
        const int columns = columns_of(b);
        // With 3 columns and spans of 2, 2 and 1, the first block takes row 0, the second does not
        // fit in the one column left and opens row 1, and the third fills column 2 beside it.
        int col = 0, rows = b.children.empty() ? 0 : 1, used = 0;
        for (std::size_t c : b.children) {
            // A span wider than the grid is cut to a whole row. Uncut, such a block would fit in
            // no row, and would leave an empty one above it when it comes first.
            int span = std::min(m_diagram.blocks[c].span, columns);
            if (col + span > columns) {
                col = 0;
                ++rows;
            }
            m_grid[c] = {double(col), double(rows - 1)};
            col += span;
            // The widest row counts, not the declared columns: two blocks of span 1 in a grid of 5
            // columns take the width of 2.
            used = std::max(used, col);
        }
        m_used[index] = used;
        // There is one gap more than there are cells, since both borders have one. 3 columns of 50
        // and 2 rows of 30 give 3 * 50 + 4 * 8 = 182 by 2 * 30 + 3 * 8 = 84.
        m_sizes[index] = {used * cell_w + (used + 1) * kPadding,
                          rows * cell_h + (rows + 1) * kPadding};
        // A labelled composite is at least as large as its label.
        if (index != 0 && !b.label.text.empty()) {
            // The cells keep their size here; place() shares out the extra room that the label
            // asks for.
            m_labels[index] = layout_label(b.label.text, b.label.syntax, m_font, kWrapWidth);
            m_sizes[index].width =
                std::max(m_sizes[index].width, m_labels[index].width + 2 * kPadding);
            m_sizes[index].height =
                std::max(m_sizes[index].height, m_labels[index].height + 2 * kPadding);
        }
        return m_sizes[index];
    }

    // Positions top-down. A composite spreads its cells over its slot's width and keeps its own
    // height, centred in the slot.
    void place(std::size_t index, const Rect& slot) {
        const Block& b = m_diagram.blocks[index];
        if (!b.composite) {
            m_boxes[index] = box_in_cell(b, slot, m_sizes[index], m_labels[index].width);
            return;
        }
        const Size own = m_sizes[index];
        // A composite 60 high in a slot of 100 sits 20 down. The max() keeps the offset from
        // turning negative when the slot is the lower of the two.
        const Rect box{slot.x, slot.y + std::max(0.0, slot.height - own.height) / 2,
                       std::max(slot.width, own.width), own.height};
        m_boxes[index] = box;
        Size cell = m_cell[index];
        // For two columns in a box 224 wide the gaps take 24 and each cell gets (224 - 24) / 2 =
        // 100. A composite without children has used == 0, which must stay out of the division.
        const int used = m_used[index];
        // The cells widen to fill the box; the rows stay as tall, centred.
        if (used > 0 && box.width > used * cell.width + (used + 1) * kPadding)
            cell.width = (box.width - (used + 1) * kPadding) / used;
        // measure() does not store the row count, so it is read back from the children's grid
        // places.
        double rows = 0;
        for (std::size_t c : b.children)
            rows = std::max(rows, m_grid[c].y + 1);
        // Height is left over when the composite's label is taller than its rows.
        const double top =
            box.y + std::max(0.0, box.height - rows * cell.height - (rows + 1) * kPadding) / 2;
        const int columns = columns_of(b);
        for (std::size_t c : b.children) {
            // Cut the same way as in measure(), or the block would reach past the cells its grid
            // place was worked out for.
            const int span = std::min(m_diagram.blocks[c].span, columns);
            const Point at = m_grid[c];
            // With cells 100 wide, column 1 starts 8 + 108 = 116 from the box's left, and a span
            // of 2 is 208 wide with the gap it covers.
            place(c, {box.x + kPadding + at.x * (cell.width + kPadding),
                      top + kPadding + at.y * (cell.height + kPadding),
                      cell.width * span + kPadding * (span - 1), cell.height});
        }
    }

    void build() {
        Flowchart& chart = m_out.chart;
        chart.class_defs = m_diagram.class_defs;
        // From block number to chart node number; empty for the root, spaces and composites, which
        // do not become nodes.
        std::vector<std::optional<std::size_t>> node_of(m_diagram.blocks.size());
        // The drawing's bounds are what is drawn; the outer grid has no frame.
        std::optional<Rect> bounds;
        // The first box is taken as it is; growing from a zero rectangle would pull the origin
        // into the bounds.
        auto cover = [&bounds](const Rect& r) {
            if (!bounds) {
                bounds = r;
                return;
            }
            double x0 = std::min(bounds->x, r.x), y0 = std::min(bounds->y, r.y);
            double x1 = std::max(bounds->right(), r.right());
            double y1 = std::max(bounds->bottom(), r.bottom());
            bounds = Rect{x0, y0, x1 - x0, y1 - y0};
        };
        for (std::size_t i = 1; i < m_diagram.blocks.size(); ++i) {
            const Block& b = m_diagram.blocks[i];
            if (b.space)
                continue;
            if (b.composite) {
                PlacedCluster cluster;
                cluster.subgraph = m_out.layout.clusters.size();
                cluster.box = m_boxes[i];
                // A cluster's style is worked out here, while a node carries its classes and style
                // unmerged, next to the class_defs copied above.
                cluster.style = style_of(b);
                // A composite's label sits at its centre, under its children.
                cluster.title = m_labels[i];
                cluster.title_center = cluster.box.center();
                cover(cluster.box);
                m_out.layout.clusters.push_back(cluster);
                // cluster_block runs in step with the clusters, as node_block does with the nodes,
                // and leads back to the block.
                m_out.cluster_block.push_back(i);
                continue;
            }
            FlowNode node;
            node.id = b.id;
            node.label = b.label;
            node.shape = b.shape;
            node.classes = b.classes;
            node.style = b.style;
            // Taken before the push_back, so it is the new node's index. A block adds one entry
            // each to chart.nodes and layout.nodes, so the links below can use the one index for
            // both.
            node_of[i] = chart.nodes.size();
            chart.node_index[b.id] = chart.nodes.size();
            chart.nodes.push_back(std::move(node));
            PlacedNode placed;
            placed.node = *node_of[i];
            placed.box = m_boxes[i];
            placed.outline = outline(b, placed.box, m_labels[i].width);
            placed.label = m_labels[i];
            cover(placed.box);
            m_out.layout.nodes.push_back(std::move(placed));
            m_out.node_block.push_back(i);
        }
        // Links come after the blocks because they need finished boxes and outlines. The reference
        // to an outline that inside() captures would also dangle if layout.nodes were still
        // growing.
        for (const BlockLink& link : m_diagram.links) {
            FlowEdge edge;
            edge.from = m_diagram.blocks[link.from].id;
            edge.to = m_diagram.blocks[link.to].id;
            edge.label = link.label;
            edge.stroke = link.stroke;
            edge.end = link.arrow_end ? EdgeEnd::Arrow : EdgeEnd::None;
            edge.start = link.arrow_start ? EdgeEnd::Arrow : EdgeEnd::None;
            std::size_t index = chart.edges.size();
            chart.edges.push_back(edge);
            auto inside = [&](std::size_t block) -> InsideTest {
                if (auto node = node_of[block]) {
                    const std::vector<Point>& shape = m_out.layout.nodes[*node].outline;
                    return [&shape](Point p) { return polygon_contains(shape, p); };
                }
                // Captured by value, since this local is gone by the time the test runs. A
                // composite has no outline and goes by its box.
                Rect box = m_boxes[block];
                return [box](Point p) { return box.contains(p); };
            };
            Point a = m_boxes[link.from].center(), z = m_boxes[link.to].center();
            PlacedEdge placed;
            placed.edge = index;
            // Four evenly spaced points on the straight line between the centres: from (0, 0) to
            // (90, 30) the inner two are (30, 10) and (60, 20).
            placed.path.points = {a,
                                  {a.x + (z.x - a.x) / 3, a.y + (z.y - a.y) / 3},
                                  {a.x + 2 * (z.x - a.x) / 3, a.y + 2 * (z.y - a.y) / 3},
                                  z};
            // A link from a block to itself has both ends on one centre, so there is no border
            // crossing to cut at.
            if (link.from != link.to) {
                clip_path_start(placed.path, inside(link.from));
                clip_path_end(placed.path, inside(link.to));
            }
            if (link.arrow_start) {
                // The tip must be saved before the path is shortened: it is where the arrowhead
                // points, and the line then stops short of it.
                placed.start_tip = placed.path.start();
                shorten_path_start(placed.path, kArrowLength);
            }
            if (link.arrow_end) {
                placed.end_tip = placed.path.end();
                shorten_path_end(placed.path, kArrowLength);
            }
            if (!link.label.text.empty()) {
                placed.label = layout_label(link.label.text, link.label.syntax, m_font, kWrapWidth);
                // The middle between the two centres, not of the clipped line. A label of 40 x 16
                // centred at (100, 50) gets a box at (78, 40) of 44 x 20.
                Point m{(a.x + z.x) / 2, (a.y + z.y) / 2};
                placed.label_box = Rect{m.x - placed.label.width / 2 - kEdgeLabelPadding,
                                        m.y - placed.label.height / 2 - kEdgeLabelPadding,
                                        placed.label.width + 2 * kEdgeLabelPadding,
                                        placed.label.height + 2 * kEdgeLabelPadding};
                // A label can be wider than the blocks around it, so it counts towards the bounds.
                cover(*placed.label_box);
            }
            m_out.layout.edges.push_back(std::move(placed));
        }
        // When there is nothing to cover, as in a diagram of spaces alone, the outer grid's box is
        // used.
        m_out.layout.bounds = bounds.value_or(m_boxes[0]);
    }

    // classDef default, then the block's classes, then its own style.
    StyleProps style_of(const Block& b) const {
        StyleProps props;
        if (auto it = m_diagram.class_defs.find("default"); it != m_diagram.class_defs.end())
            props.apply(it->second);
        // Classes are applied in the order the block lists them, and a name without a classDef is
        // skipped.
        for (const std::string& name : b.classes)
            if (auto it = m_diagram.class_defs.find(name); it != m_diagram.class_defs.end())
                props.apply(it->second);
        props.apply(b.style);
        return props;
    }

    // Held by reference, so the diagram must outlive the placer.
    const BlockDiagram& m_diagram;
    // Must stay above m_font_height, which is computed from it: members are initialised in the
    // order of their declaration.
    FontStyle m_font;
    double m_font_height;
    std::vector<Size> m_sizes; // natural
    // Stays empty for spaces and for composites without a label; place() and outline() take the
    // text width from here.
    std::vector<LabelBlock> m_labels;
    std::vector<Point> m_grid; // column and row of a child in its composite
    std::vector<Size> m_cell;  // of a composite
    std::vector<int> m_used;   // columns a composite's rows take
    // In drawing coordinates, with the outer grid at (0, 0).
    std::vector<Rect> m_boxes;
    BlockLayout m_out;
};

} // namespace

BlockLayout layout_block_diagram(const BlockDiagram& diagram, double font_size) {
    return BlockPlacer(diagram, font_size).run();
}

std::string dump_block_layout(const BlockDiagram& diagram, const BlockLayout& layout) {
    std::string out;
    char line[256];
    for (std::size_t k = 0; k < layout.layout.clusters.size(); ++k) {
        const Rect& b = layout.layout.clusters[k].box;
        // The id is looked up through cluster_block, since build() gives a cluster no id of its
        // own.
        std::snprintf(line, sizeof line, "composite %s %.0f,%.0f %.0fx%.0f\n",
                      diagram.blocks[layout.cluster_block[k]].id.c_str(), b.x, b.y, b.width,
                      b.height);
        out += line;
    }
    for (const PlacedNode& placed : layout.layout.nodes) {
        const Rect& b = placed.box;
        std::snprintf(line, sizeof line, "block %s %s %.0f,%.0f %.0fx%.0f\n",
                      layout.chart.nodes[placed.node].id.c_str(),
                      shape_name(layout.chart.nodes[placed.node].shape), b.x, b.y, b.width,
                      b.height);
        out += line;
    }
    for (const PlacedEdge& placed : layout.layout.edges) {
        const FlowEdge& edge = layout.chart.edges[placed.edge];
        // The ends printed are those of the shortened path, so at an arrow they lie before the
        // tip.
        std::snprintf(line, sizeof line, "link %s %s %.0f,%.0f -> %.0f,%.0f%s\n", edge.from.c_str(),
                      edge.to.c_str(), placed.path.start().x, placed.path.start().y,
                      placed.path.end().x, placed.path.end().y, placed.label_box ? " label" : "");
        out += line;
    }
    const Rect& b = layout.layout.bounds;
    std::snprintf(line, sizeof line, "bounds %.0f,%.0f %.0fx%.0f\n", b.x, b.y, b.width, b.height);
    out += line;
    return out;
}

} // namespace mermaid
