/*
 * Computes where each treemap node is drawn and which colour indices it gets. Treemapper first
 * sums values from the leaves up, since sorting and tiling both read those sums, then tiles boxes
 * from the hidden root down. After that it lists the nodes in paint order and hands out colours in
 * the same order, so the order decides which name gets which index. Boxes are worked out without
 * the title and moved down by its height at the end.
 */
#include "treemap_layout.h"

#include "svg_writer.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace mermaid {

namespace {

constexpr double kSectionPadding = 10;
// No node has this index, so value_of and children_of can tell the root from a node of the
// diagram.
constexpr std::size_t kNoNode = std::size_t(-1); // the hidden root
constexpr std::size_t kSectionColors = 13;       // "none" and the twelve colours of the scale
constexpr std::size_t kTextColors = 12;

struct Box {
    double x0, y0, x1, y1;
};

// Hands out the next index to each new name, wrapping at `count`.
class OrdinalScale {
public:
    explicit OrdinalScale(std::size_t count)
        : m_count(count) {}
    std::size_t operator()(const std::string& name) {
        // emplace leaves a known name's entry alone, so the name keeps its number, and the wrap
        // applies only to the result. With a count of 13, the 14th name is stored as 13 and
        // returned as 0.
        auto [it, added] = m_index.emplace(name, m_index.size());
        return it->second % m_count;
    }

private:
    std::size_t m_count;
    std::map<std::string, std::size_t> m_index;
};

// Holds references to the diagram and the options, which must outlive it. An object serves for one
// run, because m_root_value is added to and not reset.
class Treemapper {
public:
    Treemapper(const TreemapDiagram& diagram, const TreemapOptions& options)
        : m_diagram(diagram)
        , m_options(options)
        , m_values(diagram.nodes.size(), 0)
        , m_boxes(diagram.nodes.size(), Box{0, 0, 0, 0}) {}

    void run(TreemapLayout& layout, double top) {
        // Must come before everything else: sorted and tile read the values that sum stores.
        for (std::size_t root : m_diagram.roots)
            m_root_value += sum(root);
        Box root{0, 0, m_options.width, m_options.height};
        position_children(kNoNode, root);

        // Sections top-down level by level, then leaves in text order.
        std::vector<std::size_t> sections, leaves;
        std::vector<std::size_t> level = sorted(m_diagram.roots);
        while (!level.empty()) {
            std::vector<std::size_t> next;
            for (std::size_t i : level)
                if (!m_diagram.nodes[i].children.empty()) {
                    sections.push_back(i);
                    for (std::size_t c : sorted(m_diagram.nodes[i].children))
                        next.push_back(c);
                }
            level = std::move(next);
        }
        // Walks depth first with siblings by falling value, so the leaves of one section stay
        // together.
        collect_leaves(sorted(m_diagram.roots), leaves);

        OrdinalScale fill(kSectionColors), text(kTextColors);
        fill(""); // the root takes the scale's first entry, which paints nothing
        auto add = [&](std::size_t i, bool section) {
            const TreemapNode& node = m_diagram.nodes[i];
            PlacedTreemapNode placed;
            placed.node = i;
            const Box& b = m_boxes[i];
            placed.box = {b.x0, b.y0 + top, b.x1 - b.x0, b.y1 - b.y0};
            placed.value = m_values[i];
            placed.section = section;
            // A leaf is coloured by its parent's name, which already has its number because
            // sections are added first. A top-level leaf uses the empty name and so the root's
            // entry. The const reference keeps the temporary string alive until the lambda
            // returns.
            const std::string& owner = section || !node.parent
                                           ? (section ? node.name : std::string())
                                           : m_diagram.nodes[*node.parent].name;
            // Taking off the root's entry turns 1 to 12 into the indices 0 to 11.
            if (std::size_t k = fill(owner); k > 0)
                placed.color = k - 1;
            placed.text_color = text(node.name);
            layout.nodes.push_back(placed);
        };
        for (std::size_t i : sections)
            add(i, true);
        for (std::size_t i : leaves)
            add(i, false);
        layout.leaves = leaves.size();
    }

private:
    double sum(std::size_t i) {
        const TreemapNode& node = m_diagram.nodes[i];
        // A node with children counts only what lies below it, even if it has a value of its own;
        // a leaf without a value counts 0.
        double v = node.children.empty() ? node.value.value_or(0) : 0;
        for (std::size_t c : node.children)
            v += sum(c);
        return m_values[i] = v;
    }

    double value_of(std::size_t i) const { return i == kNoNode ? m_root_value : m_values[i]; }

    const std::vector<std::size_t>& children_of(std::size_t i) const {
        return i == kNoNode ? m_diagram.roots : m_diagram.nodes[i].children;
    }

    // Takes a copy, so the diagram keeps its text order; the stable sort keeps that order among
    // equal values.
    std::vector<std::size_t> sorted(std::vector<std::size_t> nodes) const {
        std::stable_sort(nodes.begin(), nodes.end(),
                         [&](std::size_t a, std::size_t b) { return m_values[a] > m_values[b]; });
        return nodes;
    }

    void collect_leaves(const std::vector<std::size_t>& nodes, std::vector<std::size_t>& out) {
        for (std::size_t i : nodes) {
            if (m_diagram.nodes[i].children.empty())
                out.push_back(i);
            else
                collect_leaves(sorted(m_diagram.nodes[i].children), out);
        }
    }

    // Padding can be larger than a small box and make its edges cross. The box then shrinks to
    // zero size at the middle: x0 = 12 and x1 = 8 both become 10.
    static void collapse(Box& b) {
        if (b.x1 < b.x0)
            b.x0 = b.x1 = (b.x0 + b.x1) / 2;
        if (b.y1 < b.y0)
            b.y0 = b.y1 = (b.y0 + b.y1) / 2;
    }

    // Tiles the children of a section (or of the root) inside its padding; each child then
    // gives up half the inner padding on every side.
    void position_children(std::size_t parent, Box b) {
        // The margin is reduced by half the gap because each child gives up that half itself. With
        // the default options the root's inner box runs from 5, 30 to 995, 395, and a single child
        // filling it ends up at 10, 35 to 990, 390: the full margin of 10 below a header of 25.
        const double half = m_options.inner_padding / 2;
        Box inner{b.x0 + kSectionPadding - half, b.y0 + kTreemapHeader + kSectionPadding - half,
                  b.x1 - kSectionPadding + half, b.y1 - kSectionPadding + half};
        collapse(inner);
        tile(sorted(children_of(parent)), value_of(parent), inner);
        for (std::size_t c : children_of(parent)) {
            Box& child = m_boxes[c];
            child = {child.x0 + half, child.y0 + half, child.x1 - half, child.y1 - half};
            collapse(child);
            if (!m_diagram.nodes[c].children.empty())
                position_children(c, child);
        }
        // Edges are rounded once every box inside this one has been placed from exact ones.
        for (std::size_t c : children_of(parent)) {
            Box& child = m_boxes[c];
            child = {round(child.x0), round(child.y0), round(child.x1), round(child.y1)};
        }
    }

    // Halves go up, below zero as well: -2.5 becomes -2.
    static double round(double v) { return std::floor(v + 0.5); }

    // Squarified rows at the golden ratio.
    void tile(const std::vector<std::size_t>& nodes, double value, Box b) {
        const double ratio = (1 + std::sqrt(5.0)) / 2;
        // Expects nodes by falling value, with `value` as their total. The range from i0 up to i1
        // is the row being built, b is the area still free and `value` the total still to place,
        // so each share is a share of what is left.
        std::size_t i0 = 0, i1 = 0;
        const std::size_t n = nodes.size();
        while (i0 < n) {
            double dx = b.x1 - b.x0, dy = b.y1 - b.y0;
            double sum_value = 0;
            // In sorted input a zero here means that only zeros remain, and they all go into one
            // last row.
            do
                sum_value = m_values[nodes[i1++]];
            while (sum_value == 0 && i1 < n);
            double min_value = sum_value, max_value = sum_value;
            // For a tile of value v, beta / v is the row's thickness over the tile's length along
            // the row, divided by the golden ratio, so 1 is a perfect fit. The score is the worse
            // of the largest and smallest tile, too long or too flat.
            double alpha = std::max(dy / dx, dx / dy) / (value * ratio);
            double beta = sum_value * sum_value * alpha;
            double min_ratio = std::max(max_value / beta, beta / min_value);
            for (; i1 < n; ++i1) {
                double v = m_values[nodes[i1]];
                sum_value += v;
                min_value = std::min(min_value, v);
                max_value = std::max(max_value, v);
                beta = sum_value * sum_value * alpha;
                double new_ratio = std::max(max_value / beta, beta / min_value);
                // A node that worsens the score waits for the next row. With values 6 and 4 in a
                // box of 990 by 365, 6 alone scores about 1.01 and both together 4.19, so 6 gets a
                // column 594 wide and 4 the other 396. In a box without width the score is
                // infinite from the start; the finite test ends the row where the comparison would
                // not.
                if (new_ratio > min_ratio || !std::isfinite(new_ratio)) {
                    sum_value -= v;
                    break;
                }
                min_ratio = new_ratio;
            }
            const bool dice = dx < dy; // a row across the top, else a column down the left
            double share = value > 0 ? sum_value / value : 0;
            Box row = b;
            if (dice) {
                row.y1 = value > 0 ? b.y0 + dy * share : b.y1;
                b.y0 = row.y1;
            } else {
                row.x1 = value > 0 ? b.x0 + dx * share : b.x1;
                b.x0 = row.x1;
            }
            double pos = dice ? row.x0 : row.y0;
            double extent = dice ? row.x1 - row.x0 : row.y1 - row.y0;
            for (std::size_t k = i0; k < i1; ++k) {
                // When all values in the row are zero, its tiles get no length and sit at its
                // start, which also avoids dividing by zero.
                double part = sum_value > 0 ? m_values[nodes[k]] / sum_value * extent : 0;
                m_boxes[nodes[k]] = dice ? Box{pos, row.y0, pos + part, row.y1}
                                         : Box{row.x0, pos, row.x1, pos + part};
                pos += part;
            }
            value -= sum_value;
            i0 = i1;
        }
    }

    const TreemapDiagram& m_diagram;
    const TreemapOptions& m_options;
    // Indexed like the diagram's nodes, as is m_boxes.
    std::vector<double> m_values;
    std::vector<Box> m_boxes;
    double m_root_value = 0;
};

} // namespace

TreemapLayout layout_treemap(const TreemapDiagram& diagram, double title_height,
                             const TreemapOptions& options) {
    TreemapLayout layout;
    layout.top = title_height;
    // The title's height is added to the drawing, not taken from the tiles.
    layout.size = {options.width, options.height + title_height};
    Treemapper(diagram, options).run(layout, title_height);
    return layout;
}

// Writes one line per node in paint order, after a first line with the total size. The diagram
// must be the one the layout was made from, since nodes are looked up by index.
std::string dump_treemap_layout(const TreemapDiagram& diagram, const TreemapLayout& layout) {
    auto n = [](double v) { return SvgWriter::number(v); };
    std::string out = "treemap " + n(layout.size.width) + "x" + n(layout.size.height) + "\n";
    for (const PlacedTreemapNode& p : layout.nodes)
        out += std::string(p.section ? "section" : "leaf") + " \"" + diagram.nodes[p.node].name +
               "\" value " + n(p.value) + " color " +
               (p.color ? std::to_string(*p.color) : std::string("none")) + " text " +
               std::to_string(p.text_color) + " at " + n(p.box.x) + "," + n(p.box.y) + " " +
               n(p.box.width) + "x" + n(p.box.height) + "\n";
    return out;
}

} // namespace mermaid
