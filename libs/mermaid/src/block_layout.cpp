#include "block_model.h"

#include "edge_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace mermaid {

namespace {

constexpr double kPadding = 8; // between cells and around a composite's cells
constexpr double kLabelPaddingX = 16;
constexpr double kLabelPaddingY = 12;
constexpr double kWrapWidth = 200;
constexpr double kArrowLength = 8;
constexpr double kEdgeLabelPadding = 2;
constexpr int kCircleSegments = 32;

Size natural_size(const Block& b, const LabelBlock& label, double font_h) {
    double tw = label.width, th = label.empty() ? font_h : label.height;
    double w = tw + 2 * kLabelPaddingX, h = th + 2 * kLabelPaddingY;
    switch (b.shape) {
    case NodeShape::Circle:
    case NodeShape::DoubleCircle: {
        double d = std::max(tw, th) + 2 * kLabelPaddingX;
        return {d, d};
    }
    case NodeShape::Rhombus:
        return {tw + th + 2 * kLabelPaddingY, tw + th + 2 * kLabelPaddingY};
    case NodeShape::Hexagon:
        if (b.arrow != BlockArrow::None)
            return {w + h, h + 10};
        return {w + h / 2, h};
    case NodeShape::Parallelogram:
    case NodeShape::ParallelogramAlt:
    case NodeShape::Trapezoid:
    case NodeShape::TrapezoidAlt:
    case NodeShape::Asymmetric:
        return {w + h / 2, h};
    default:
        return {w, h};
    }
}

// A block arrow pointing right in a w x h box, turned for the other directions.
std::vector<Point> arrow_outline(BlockArrow arrow, const Rect& r) {
    const bool vertical =
        arrow == BlockArrow::Up || arrow == BlockArrow::Down || arrow == BlockArrow::Vertical;
    const double len = vertical ? r.height : r.width, thick = vertical ? r.width : r.height;
    const double head = std::min(thick / 2, len / 2), shaft = thick / 4;
    const bool both = arrow == BlockArrow::Horizontal || arrow == BlockArrow::Vertical;
    // Along the arrow (u from 0 to len) and across it (v from 0 to thick).
    std::vector<Point> uv;
    if (both)
        uv = {{0, thick / 2},        {head, 0},
              {head, shaft},         {len - head, shaft},
              {len - head, 0},       {len, thick / 2},
              {len - head, thick},   {len - head, thick - shaft},
              {head, thick - shaft}, {head, thick}};
    else
        uv = {{0, shaft},          {len - head, shaft},         {len - head, 0},   {len, thick / 2},
              {len - head, thick}, {len - head, thick - shaft}, {0, thick - shaft}};
    std::vector<Point> out;
    for (Point p : uv) {
        switch (arrow) {
        case BlockArrow::Left:
            out.push_back({r.right() - p.x, r.y + p.y});
            break;
        case BlockArrow::Down:
        case BlockArrow::Vertical:
            out.push_back({r.x + p.y, r.y + p.x});
            break;
        case BlockArrow::Up:
            out.push_back({r.x + p.y, r.bottom() - p.x});
            break;
        default:
            out.push_back({r.x + p.x, r.y + p.y});
        }
    }
    return out;
}

std::vector<Point> outline(const Block& b, const Rect& r) {
    const double x = r.x, y = r.y, w = r.width, h = r.height;
    const Point c = r.center();
    if (b.arrow != BlockArrow::None)
        return arrow_outline(b.arrow, r);
    switch (b.shape) {
    case NodeShape::Circle:
    case NodeShape::DoubleCircle: {
        std::vector<Point> points;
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
        return {{x + h / 2, y}, {x + w, y}, {x + w - h / 2, y + h}, {x, y + h}};
    case NodeShape::ParallelogramAlt:
        return {{x, y}, {x + w - h / 2, y}, {x + w, y + h}, {x + h / 2, y + h}};
    case NodeShape::Trapezoid:
        return {{x + h / 2, y}, {x + w - h / 2, y}, {x + w, y + h}, {x, y + h}};
    case NodeShape::TrapezoidAlt:
        return {{x, y}, {x + w, y}, {x + w - h / 2, y + h}, {x + h / 2, y + h}};
    case NodeShape::Asymmetric:
        return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x + h / 2, c.y}};
    default:
        return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    }
}

class BlockPlacer {
public:
    BlockPlacer(const BlockDiagram& diagram, double font_size)
        : m_diagram(diagram)
        , m_font{font_size, false, false}
        , m_sizes(diagram.blocks.size())
        , m_labels(diagram.blocks.size())
        , m_offsets(diagram.blocks.size()) {}

    BlockLayout run() {
        measure(0);
        place(0, {0, 0});
        build();
        return std::move(m_out);
    }

private:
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
            if (!b.space)
                m_labels[index] = layout_label(b.label.text, b.label.syntax, m_font, kWrapWidth);
            m_sizes[index] =
                b.space ? Size{0, 0} : natural_size(b, m_labels[index], font_height(m_font));
            return m_sizes[index];
        }
        double cell_w = 0, cell_h = 0;
        for (std::size_t c : b.children) {
            Size s = measure(c);
            const int span = m_diagram.blocks[c].span;
            cell_w = std::max(cell_w, (s.width - kPadding * (span - 1)) / span);
            cell_h = std::max(cell_h, s.height);
        }
        if (b.children.empty())
            cell_w = cell_h = 2 * kPadding;
        m_cell[index] = {cell_w, cell_h};
        // Rows fill left to right; a block that does not fit in what is left starts a row.
        const int columns = columns_of(b);
        int col = 0, rows = b.children.empty() ? 0 : 1, used = 0;
        for (std::size_t c : b.children) {
            int span = std::min(m_diagram.blocks[c].span, columns);
            if (col + span > columns) {
                col = 0;
                ++rows;
            }
            m_offsets[c] = {kPadding + col * (cell_w + kPadding),
                            kPadding + (rows - 1) * (cell_h + kPadding)};
            col += span;
            used = std::max(used, col);
        }
        m_sizes[index] = {used * cell_w + (used + 1) * kPadding,
                          rows * cell_h + (rows + 1) * kPadding};
        return m_sizes[index];
    }

    // Positions top-down; a stretched composite centres its cells.
    void place(std::size_t index, Point origin) {
        const Block& b = m_diagram.blocks[index];
        m_boxes[index] = {origin.x, origin.y, m_sizes[index].width, m_sizes[index].height};
        if (!b.composite)
            return;
        Size cell = m_cell[index];
        for (std::size_t c : b.children) {
            const int span = std::min(m_diagram.blocks[c].span, columns_of(b));
            Size slot{cell.width * span + kPadding * (span - 1), cell.height};
            Size natural = m_sizes[c];
            Point at{origin.x + m_offsets[c].x, origin.y + m_offsets[c].y};
            if (m_diagram.blocks[c].composite) {
                // Composites fill their slot; their own cells keep their size, centred.
                m_sizes[c] = slot;
                place(c, at);
                shift_children(c, (slot.width - natural.width) / 2,
                               (slot.height - natural.height) / 2);
            } else {
                m_sizes[c] = slot;
                m_boxes[c] = {at.x, at.y, slot.width, slot.height};
                if (m_diagram.blocks[c].shape == NodeShape::Circle ||
                    m_diagram.blocks[c].shape == NodeShape::DoubleCircle) {
                    double d = std::min(slot.width, slot.height);
                    m_boxes[c] = {at.x + (slot.width - d) / 2, at.y + (slot.height - d) / 2, d, d};
                }
            }
        }
    }

    void shift_children(std::size_t index, double dx, double dy) {
        for (std::size_t c : m_diagram.blocks[index].children) {
            m_boxes[c].x += dx;
            m_boxes[c].y += dy;
            if (m_diagram.blocks[c].composite)
                shift_children(c, dx, dy);
        }
    }

    void build() {
        Flowchart& chart = m_out.chart;
        chart.class_defs = m_diagram.class_defs;
        std::vector<std::optional<std::size_t>> node_of(m_diagram.blocks.size());
        Rect bounds = m_boxes[0];
        for (std::size_t i = 1; i < m_diagram.blocks.size(); ++i) {
            const Block& b = m_diagram.blocks[i];
            if (b.space)
                continue;
            if (b.composite) {
                PlacedCluster cluster;
                cluster.subgraph = m_out.layout.clusters.size();
                cluster.box = m_boxes[i];
                m_out.layout.clusters.push_back(cluster);
                m_out.cluster_block.push_back(i);
                continue;
            }
            FlowNode node;
            node.id = b.id;
            node.label = b.label;
            node.shape = b.shape;
            node.classes = b.classes;
            node.style = b.style;
            node_of[i] = chart.nodes.size();
            chart.node_index[b.id] = chart.nodes.size();
            chart.nodes.push_back(std::move(node));
            PlacedNode placed;
            placed.node = *node_of[i];
            placed.box = m_boxes[i];
            placed.outline = outline(b, placed.box);
            placed.label = m_labels[i];
            m_out.layout.nodes.push_back(std::move(placed));
            m_out.node_block.push_back(i);
        }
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
                Rect box = m_boxes[block];
                return [box](Point p) { return box.contains(p); };
            };
            Point a = m_boxes[link.from].center(), z = m_boxes[link.to].center();
            PlacedEdge placed;
            placed.edge = index;
            placed.path.points = {a,
                                  {a.x + (z.x - a.x) / 3, a.y + (z.y - a.y) / 3},
                                  {a.x + 2 * (z.x - a.x) / 3, a.y + 2 * (z.y - a.y) / 3},
                                  z};
            if (link.from != link.to) {
                clip_path_start(placed.path, inside(link.from));
                clip_path_end(placed.path, inside(link.to));
            }
            if (link.arrow_start) {
                placed.start_tip = placed.path.start();
                shorten_path_start(placed.path, kArrowLength);
            }
            if (link.arrow_end) {
                placed.end_tip = placed.path.end();
                shorten_path_end(placed.path, kArrowLength);
            }
            if (!link.label.text.empty()) {
                placed.label = layout_label(link.label.text, link.label.syntax, m_font, kWrapWidth);
                Point m{(a.x + z.x) / 2, (a.y + z.y) / 2};
                placed.label_box = Rect{m.x - placed.label.width / 2 - kEdgeLabelPadding,
                                        m.y - placed.label.height / 2 - kEdgeLabelPadding,
                                        placed.label.width + 2 * kEdgeLabelPadding,
                                        placed.label.height + 2 * kEdgeLabelPadding};
                double x0 = std::min(bounds.x, placed.label_box->x);
                double y0 = std::min(bounds.y, placed.label_box->y);
                double x1 = std::max(bounds.right(), placed.label_box->right());
                double y1 = std::max(bounds.bottom(), placed.label_box->bottom());
                bounds = {x0, y0, x1 - x0, y1 - y0};
            }
            m_out.layout.edges.push_back(std::move(placed));
        }
        m_out.layout.bounds = bounds;
    }

    const BlockDiagram& m_diagram;
    FontStyle m_font;
    std::vector<Size> m_sizes;
    std::vector<LabelBlock> m_labels;
    std::vector<Point> m_offsets; // of a child in its composite
    std::map<std::size_t, Size> m_cell;
    std::map<std::size_t, Rect> m_boxes;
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
