#include "treemap_layout.h"

#include "svg_writer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mermaid {

namespace {

constexpr double kInnerPadding = 10; // between siblings
constexpr double kSectionPadding = 10;

struct Box {
    double x0, y0, x1, y1;
};

class Treemapper {
public:
    Treemapper(const TreemapDiagram& diagram, TreemapLayout& layout)
        : m_diagram(diagram)
        , m_layout(layout)
        , m_values(diagram.nodes.size(), 0) {}

    void run(Box area) {
        for (std::size_t root : m_diagram.roots)
            sum(root);
        double total = 0;
        for (std::size_t root : m_diagram.roots)
            total += m_values[root];
        std::vector<std::size_t> roots = sorted(m_diagram.roots);
        // The top level is tiled like any section's children, with half the inner padding
        // taken from each box.
        const double half = kInnerPadding / 2;
        tile(roots, total, {area.x0 - half, area.y0 - half, area.x1 + half, area.y1 + half}, half,
             0);
    }

private:
    double sum(std::size_t i) {
        const TreemapNode& node = m_diagram.nodes[i];
        double v = 0;
        if (node.children.empty())
            v = node.value.value_or(0);
        for (std::size_t c : node.children)
            v += sum(c);
        return m_values[i] = v;
    }

    std::vector<std::size_t> sorted(std::vector<std::size_t> nodes) const {
        std::stable_sort(nodes.begin(), nodes.end(),
                         [&](std::size_t a, std::size_t b) { return m_values[a] > m_values[b]; });
        return nodes;
    }

    void place(std::size_t i, Box b, double pad, std::size_t inherited_color) {
        const TreemapNode& node = m_diagram.nodes[i];
        b = {b.x0 + pad, b.y0 + pad, b.x1 - pad, b.y1 - pad};
        if (b.x1 < b.x0)
            b.x0 = b.x1 = (b.x0 + b.x1) / 2;
        if (b.y1 < b.y0)
            b.y0 = b.y1 = (b.y0 + b.y1) / 2;
        PlacedTreemapNode placed;
        placed.node = i;
        placed.box = {b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0};
        placed.value = m_values[i];
        placed.section = !node.children.empty();
        // Sections, and leaves at the top level, take the next colour of the scale.
        placed.color = placed.section || node.depth == 1 ? m_next_color++ : inherited_color;
        m_layout.nodes.push_back(placed);
        if (!placed.section)
            return;
        const double half = kInnerPadding / 2;
        Box inner{b.x0 + kSectionPadding - half, b.y0 + kTreemapHeader + kSectionPadding - half,
                  b.x1 - kSectionPadding + half, b.y1 - kSectionPadding + half};
        if (inner.x1 < inner.x0)
            inner.x0 = inner.x1 = (inner.x0 + inner.x1) / 2;
        if (inner.y1 < inner.y0)
            inner.y0 = inner.y1 = (inner.y0 + inner.y1) / 2;
        tile(sorted(node.children), m_values[i], inner, half, placed.color);
    }

    // Squarified rows at the golden ratio, each child padded by `pad`.
    void tile(const std::vector<std::size_t>& nodes, double value, Box b, double pad,
              std::size_t color) {
        const double ratio = (1 + std::sqrt(5.0)) / 2;
        std::size_t i0 = 0, i1 = 0;
        const std::size_t n = nodes.size();
        while (i0 < n) {
            double dx = b.x1 - b.x0, dy = b.y1 - b.y0;
            double sum_value = 0;
            do
                sum_value = m_values[nodes[i1++]];
            while (sum_value == 0 && i1 < n);
            double min_value = sum_value, max_value = sum_value;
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
                double part = sum_value > 0 ? m_values[nodes[k]] / sum_value * extent : 0;
                Box child = dice ? Box{pos, row.y0, pos + part, row.y1}
                                 : Box{row.x0, pos, row.x1, pos + part};
                pos += part;
                place(nodes[k], child, pad, color);
            }
            value -= sum_value;
            i0 = i1;
        }
    }

    const TreemapDiagram& m_diagram;
    TreemapLayout& m_layout;
    std::vector<double> m_values;
    std::size_t m_next_color = 0;
};

} // namespace

TreemapLayout layout_treemap(const TreemapDiagram& diagram, double title_height) {
    TreemapLayout layout;
    layout.top = title_height;
    layout.size = {kTreemapWidth, kTreemapHeight + title_height};
    Treemapper(diagram, layout)
        .run({0, title_height, kTreemapWidth, title_height + kTreemapHeight});
    return layout;
}

std::string dump_treemap_layout(const TreemapDiagram& diagram, const TreemapLayout& layout) {
    auto n = [](double v) { return SvgWriter::number(v); };
    std::string out = "treemap " + n(layout.size.width) + "x" + n(layout.size.height) + "\n";
    for (const PlacedTreemapNode& p : layout.nodes)
        out += std::string(p.section ? "section" : "leaf") + " \"" + diagram.nodes[p.node].name +
               "\" value " + n(p.value) + " color " + std::to_string(p.color) + " at " +
               n(p.box.x) + "," + n(p.box.y) + " " + n(p.box.width) + "x" + n(p.box.height) + "\n";
    return out;
}

} // namespace mermaid
