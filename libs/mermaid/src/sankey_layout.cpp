/*
 * Computes where the nodes and bands of a Sankey diagram go, and can dump the outcome as text.
 * Links are first attached to their nodes, which are then put in columns so that every link runs
 * to a higher column; a cycle stops the work here. One common scale turns values into heights, and
 * repeated sweeps pull nodes towards the far ends of their links while pushing overlaps apart. The
 * steps share the node positions and the order of each node's link lists, and that order finally
 * decides how bands stack on a node.
 */
#include "sankey_layout.h"

#include "svg_writer.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace mermaid {

namespace {

// The number of sweep pairs also sets how fast the overlap strength grows, reaching 1 in the last
// one.
constexpr int kIterations = 6;

struct Node {
    double y0 = 0, y1 = 0, value = 0;
    std::size_t column = 0;
    std::vector<std::size_t> out, in; // link indices
};

// Good for a single run, since running appends to the link lists and may shrink the padding. It
// keeps a reference to the diagram, which must outlive it, and uses the links' node indices
// unchecked.
class SankeyLayouter {
public:
    SankeyLayouter(const SankeyDiagram& diagram, double padding, SankeyAlign align)
        : m_diagram(diagram)
        , m_nodes(diagram.nodes.size())
        , m_widths(diagram.links.size(), 0)
        , m_py(padding)
        , m_align(align) {}

    std::optional<SankeyLayout> run() {
        for (std::size_t l = 0; l < m_diagram.links.size(); ++l) {
            m_nodes[m_diagram.links[l].source].out.push_back(l);
            m_nodes[m_diagram.links[l].target].in.push_back(l);
        }
        for (Node& node : m_nodes) {
            double in = 0, out = 0;
            for (std::size_t l : node.in)
                in += m_diagram.links[l].value;
            for (std::size_t l : node.out)
                out += m_diagram.links[l].value;
            // The larger side counts, so the bands on either side fit the node's height. With 30
            // coming in and 20 going out the value is 30, and part of the right side stays bare.
            node.value = std::max(in, out);
        }
        if (!assign_columns())
            return std::nullopt;
        // Tall columns squeeze the gaps so that the column still fits.
        std::size_t tallest = 0;
        for (const auto& column : m_columns)
            tallest = std::max(tallest, column.size());
        // Caps the padding so that the gaps alone cannot exceed the height: 41 nodes have 40 gaps,
        // so at most 10 each.
        if (tallest > 1)
            m_py = std::min(m_py, kSankeyHeight / double(tallest - 1));
        place_initially();
        for (int i = 0; i < kIterations; ++i) {
            // Alpha, the pull towards linked nodes, fades from 1 to about 0.95, while beta, the
            // strength of overlap removal, climbs from 1/6 to 1. Early rounds thus let nodes pass
            // through each other to find a better order, and the last one separates them fully.
            double alpha = std::pow(0.99, i);
            double beta = std::max(1 - alpha, (i + 1.0) / kIterations);
            relax_right_to_left(alpha, beta);
            relax_left_to_right(alpha, beta);
        }
        return result();
    }

private:
    // Longest path from a source by relaxing in topological order; a cycle leaves nodes
    // unordered. Columns keep the nodes in their order of appearance until the relaxation
    // sorts them by position.
    bool assign_columns() {
        const std::size_t n = m_nodes.size();
        std::vector<std::size_t> indegree(n, 0), order;
        for (const SankeyLink& link : m_diagram.links)
            ++indegree[link.target];
        for (std::size_t i = 0; i < n; ++i)
            if (indegree[i] == 0)
                order.push_back(i);
        // The list grows while it is walked, hence the index loop. A node joins once its last
        // incoming link is counted off, so its column is final by then. For A to B, B to C and A
        // to C, C ends in column 2, not 1.
        for (std::size_t k = 0; k < order.size(); ++k)
            for (std::size_t l : m_nodes[order[k]].out) {
                std::size_t t = m_diagram.links[l].target;
                m_nodes[t].column = std::max(m_nodes[t].column, m_nodes[order[k]].column + 1);
                if (--indegree[t] == 0)
                    order.push_back(t);
            }
        // Nodes on a cycle, or behind one, never reach an indegree of zero and so are missing from
        // the order. A link from a node to itself has the same effect.
        if (order.size() != n)
            return false;
        std::size_t last = 0;
        for (const Node& node : m_nodes)
            last = std::max(last, node.column);
        if (m_align == SankeyAlign::Right) {
            // By the longest path down to a sink, counted back from the last column.
            std::vector<std::size_t> height(n, 0);
            // Walking the order backwards handles targets before their sources, so each height
            // read here is already final.
            for (std::size_t k = order.size(); k-- > 0;)
                for (std::size_t l : m_nodes[order[k]].out)
                    height[order[k]] =
                        std::max(height[order[k]], height[m_diagram.links[l].target] + 1);
            for (std::size_t i = 0; i < n; ++i)
                m_nodes[i].column = last - std::min(last, height[i]);
        } else if (m_align == SankeyAlign::Center) {
            // Sources move up to just before their nearest target.
            std::vector<std::size_t> depth(n);
            for (std::size_t i = 0; i < n; ++i)
                depth[i] = m_nodes[i].column;
            for (std::size_t i = 0; i < n; ++i) {
                // Only nodes with outgoing and no incoming links move; a node with no links at all
                // stays in column 0.
                if (!m_nodes[i].in.empty() || m_nodes[i].out.empty())
                    continue;
                std::size_t nearest = last + 1;
                for (std::size_t l : m_nodes[i].out)
                    nearest = std::min(nearest, depth[m_diagram.links[l].target]);
                // A source whose targets lie in columns 3 and 5 goes to column 2, which keeps all
                // its links running to the right.
                m_nodes[i].column = nearest > 0 ? nearest - 1 : 0;
            }
        } else if (m_align == SankeyAlign::Justify) {
            // Sinks move to the last column, so every flow runs to the right edge.
            for (Node& node : m_nodes)
                if (node.out.empty())
                    node.column = last;
        }
        // No column ends up empty when there are nodes: those on a longest path still cover every
        // column under each alignment. Settling a column relies on this, because it reads the
        // middle node without a check.
        m_columns.assign(last + 1, {});
        for (std::size_t i = 0; i < n; ++i)
            m_columns[m_nodes[i].column].push_back(i);
        return true;
    }

    // Spreads the columns so that the last one ends at the right edge: three columns start at 0,
    // 295 and 590. A single column would divide by zero, so it sits at 0.
    double node_x(std::size_t column) const {
        return m_columns.size() > 1
                   ? column * (kSankeyWidth - kSankeyNodeWidth) / double(m_columns.size() - 1)
                   : 0;
    }

    // Stacks each column from the top, spreads what is left of the height between its nodes,
    // and orders the bands entering each node by their sources, which are placed by then;
    // the bands leaving it keep the order of the flows until the relaxation moves them.
    void place_initially() {
        // Pixels per unit of value, set by the column that has least room for its total. Two nodes
        // totalling 100 with a padding of 27 allow (400 - 27) / 100 = 3.73.
        double ky = INFINITY;
        for (const auto& column : m_columns) {
            double sum = 0;
            for (std::size_t i : column)
                sum += m_nodes[i].value;
            if (sum > 0)
                ky = std::min(ky, (kSankeyHeight - (column.size() - 1.0) * m_py) / sum);
        }
        // The scale is still infinite when every column sums to zero; nodes and bands then get no
        // height.
        if (!std::isfinite(ky) || ky < 0)
            ky = 0;
        for (std::size_t l = 0; l < m_diagram.links.size(); ++l)
            m_widths[l] = m_diagram.links[l].value * ky;
        for (auto& column : m_columns) {
            double y = 0;
            for (std::size_t i : column) {
                m_nodes[i].y0 = y;
                m_nodes[i].y1 = y + m_nodes[i].value * ky;
                y = m_nodes[i].y1 + m_py;
            }
            // The loop added one padding too many after the last node, so it is given back here.
            // One node 200 high leaves y at 227 and a gap of (400 - 227 + 27) / 2 = 100, so it
            // spans 100 to 300.
            double gap = (kSankeyHeight - y + m_py) / (column.size() + 1.0);
            for (std::size_t k = 0; k < column.size(); ++k) {
                m_nodes[column[k]].y0 += gap * (k + 1);
                m_nodes[column[k]].y1 += gap * (k + 1);
            }
            for (std::size_t i : column)
                sort_in_links(m_nodes[i]);
        }
    }

    // Bands in the order of the nodes at their other ends, ties by the order of the flows.
    void sort_out_links(Node& node) {
        std::sort(node.out.begin(), node.out.end(), [&](std::size_t a, std::size_t b) {
            double ya = m_nodes[m_diagram.links[a].target].y0;
            double yb = m_nodes[m_diagram.links[b].target].y0;
            // Parallel links share both ends and so tie on position; the index keeps their order
            // fixed.
            return ya != yb ? ya < yb : a < b;
        });
    }
    void sort_in_links(Node& node) {
        std::sort(node.in.begin(), node.in.end(), [&](std::size_t a, std::size_t b) {
            double ya = m_nodes[m_diagram.links[a].source].y0;
            double yb = m_nodes[m_diagram.links[b].source].y0;
            return ya != yb ? ya < yb : a < b;
        });
    }

    // After a node moves, its neighbours reorder the bands that reach it.
    void reorder_neighbour_links(const Node& node) {
        for (std::size_t l : node.in)
            sort_out_links(m_nodes[m_diagram.links[l].source]);
        for (std::size_t l : node.out)
            sort_in_links(m_nodes[m_diagram.links[l].target]);
    }

    // Where the band from `source` enters `target`, expressed as the target's top.
    double target_top(std::size_t source, std::size_t target) const {
        const Node& s = m_nodes[source];
        double y = s.y0 - (s.out.size() - 1.0) * m_py / 2;
        for (std::size_t l : s.out) {
            if (m_diagram.links[l].target == target)
                break;
            y += m_widths[l] + m_py;
        }
        for (std::size_t l : m_nodes[target].in) {
            if (m_diagram.links[l].source == source)
                break;
            y -= m_widths[l];
        }
        return y;
    }

    // The mirror image: it walks the bands entering the target and subtracts those leaving the
    // source above the wanted one.
    double source_top(std::size_t source, std::size_t target) const {
        const Node& t = m_nodes[target];
        double y = t.y0 - (t.in.size() - 1.0) * m_py / 2;
        for (std::size_t l : t.in) {
            if (m_diagram.links[l].source == source)
                break;
            y += m_widths[l] + m_py;
        }
        for (std::size_t l : m_nodes[source].out) {
            if (m_diagram.links[l].target == target)
                break;
            y -= m_widths[l];
        }
        return y;
    }

    void shift(Node& node, double dy) {
        node.y0 += dy;
        node.y1 += dy;
    }

    // Moves each node towards the average of its wanted tops, weighted by value times columns
    // spanned. Tops of 100 with weight 10 and 200 with weight 10 give 150. Column 0 has nothing to
    // its left and is skipped.
    void relax_left_to_right(double alpha, double beta) {
        for (std::size_t c = 1; c < m_columns.size(); ++c) {
            for (std::size_t t : m_columns[c]) {
                double y = 0, w = 0;
                for (std::size_t l : m_nodes[t].in) {
                    const SankeyLink& link = m_diagram.links[l];
                    // The unsigned difference cannot wrap, because a link's source is always in a
                    // lower column.
                    double v = link.value * double(m_nodes[t].column - m_nodes[link.source].column);
                    y += target_top(link.source, t) * v;
                    w += v;
                }
                // No incoming links, or only ones of value zero, leave nothing to average, so the
                // node keeps its place.
                if (!(w > 0))
                    continue;
                shift(m_nodes[t], (y / w - m_nodes[t].y0) * alpha);
                reorder_neighbour_links(m_nodes[t]);
            }
            settle(m_columns[c], beta);
        }
    }

    void relax_right_to_left(double alpha, double beta) {
        // With four columns this visits columns 2, 1 and 0; the last one has no outgoing links and
        // is left to the other sweep.
        for (std::size_t c = m_columns.size(); c-- > 1;) {
            for (std::size_t s : m_columns[c - 1]) {
                double y = 0, w = 0;
                for (std::size_t l : m_nodes[s].out) {
                    const SankeyLink& link = m_diagram.links[l];
                    double v = link.value * double(m_nodes[link.target].column - m_nodes[s].column);
                    y += source_top(s, link.target) * v;
                    w += v;
                }
                if (!(w > 0))
                    continue;
                shift(m_nodes[s], (y / w - m_nodes[s].y0) * alpha);
                reorder_neighbour_links(m_nodes[s]);
            }
            settle(m_columns[c - 1], beta);
        }
    }

    // Sorts a column by position and pushes overlapping nodes apart, keeping them inside.
    void settle(std::vector<std::size_t>& column, double alpha) {
        std::stable_sort(column.begin(), column.end(),
                         [&](auto a, auto b) { return m_nodes[a].y0 < m_nodes[b].y0; });
        const std::ptrdiff_t n = std::ptrdiff_t(column.size());
        // Pushes nodes down only, never up, by the given share of the overlap: a node at 100 that
        // should start at 120 moves by 10 at strength 0.5. Each following node is measured against
        // the one just moved.
        auto down = [&](double y, std::ptrdiff_t i) {
            for (; i < n; ++i) {
                Node& node = m_nodes[column[i]];
                double dy = (y - node.y0) * alpha;
                if (dy > 1e-6)
                    shift(node, dy);
                y = node.y1 + m_py;
            }
        };
        auto up = [&](double y, std::ptrdiff_t i) {
            for (; i >= 0; --i) {
                Node& node = m_nodes[column[i]];
                double dy = (node.y1 - y) * alpha;
                if (dy > 1e-6)
                    shift(node, -dy);
                y = node.y0 - m_py;
            }
        };
        // Overlaps are first cleared outwards from the middle node, which stays put. The sweeps
        // from the bottom and then the top edge bring back nodes pushed outside; the top comes
        // last and so has the final say.
        std::ptrdiff_t mid = n >> 1;
        const Node& subject = m_nodes[column[mid]];
        double top = subject.y0, bottom = subject.y1;
        up(top - m_py, mid - 1);
        down(bottom + m_py, mid + 1);
        up(kSankeyHeight, n - 1);
        down(0, 0);
    }

    SankeyLayout result() {
        SankeyLayout layout;
        layout.size = {kSankeyWidth, kSankeyHeight};
        layout.columns = m_columns.size();
        for (const Node& node : m_nodes)
            layout.nodes.push_back(
                {Rect{node_x(node.column), node.y0, kSankeyNodeWidth, node.y1 - node.y0},
                 node.value, node.column});
        // Sized beforehand because links are filled by index, once from the source and once from
        // the target.
        layout.links.resize(m_diagram.links.size());
        for (std::size_t i = 0; i < m_nodes.size(); ++i) {
            double y = m_nodes[i].y0;
            for (std::size_t l : m_nodes[i].out) {
                // Bands stack without gaps in list order: on a node at 100, bands of 30 and 20 are
                // centred at 115 and 140.
                layout.links[l].y0 = y + m_widths[l] / 2;
                layout.links[l].x0 = node_x(m_nodes[i].column) + kSankeyNodeWidth;
                y += m_widths[l];
            }
            y = m_nodes[i].y0;
            for (std::size_t l : m_nodes[i].in) {
                layout.links[l].y1 = y + m_widths[l] / 2;
                layout.links[l].x1 = node_x(m_nodes[i].column);
                y += m_widths[l];
            }
        }
        for (std::size_t l = 0; l < m_widths.size(); ++l)
            layout.links[l].width = m_widths[l];
        return layout;
    }

    const SankeyDiagram& m_diagram;
    std::vector<Node> m_nodes;
    std::vector<double> m_widths;
    std::vector<std::vector<std::size_t>> m_columns;
    double m_py;
    SankeyAlign m_align;
};

} // namespace

// Returns nothing only when the links contain a cycle.
std::optional<SankeyLayout> layout_sankey(const SankeyDiagram& diagram, double node_padding,
                                          SankeyAlign align) {
    return SankeyLayouter(diagram, node_padding, align).run();
}

// Names are looked up by position, so the diagram must be the one that was laid out.
std::string dump_sankey_layout(const SankeyDiagram& diagram, const SankeyLayout& layout) {
    auto n = [](double v) { return SvgWriter::number(v); };
    std::string out = "sankey " + n(layout.size.width) + "x" + n(layout.size.height) + " columns " +
                      std::to_string(layout.columns) + "\n";
    for (std::size_t i = 0; i < layout.nodes.size(); ++i) {
        const Rect& b = layout.nodes[i].box;
        out += "node \"" + diagram.nodes[i] + "\" value " + n(layout.nodes[i].value) + " at " +
               n(b.x) + "," + n(b.y) + " " + n(b.width) + "x" + n(b.height) + "\n";
    }
    for (std::size_t l = 0; l < layout.links.size(); ++l) {
        const PlacedSankeyLink& link = layout.links[l];
        out += "flow " + diagram.nodes[diagram.links[l].source] + " -> " +
               diagram.nodes[diagram.links[l].target] + " width " + n(link.width) + " from " +
               n(link.x0) + "," + n(link.y0) + " to " + n(link.x1) + "," + n(link.y1) + "\n";
    }
    return out;
}

} // namespace mermaid
