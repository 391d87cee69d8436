/*
 * Computes a layered drawing of a directed graph: node centres, a curve for each edge and a box
 * for each cluster. Cycles are broken and nodes ranked, long edges are split into chains of
 * virtual nodes, then layers are ordered to reduce crossings and given coordinates. These steps
 * share one Work record and must run in that order, since each reads what the previous one stored.
 * Everything is computed as if ranks ran from top to bottom, and the result is turned to the
 * requested direction only at the end. Clusters do not influence placement; their boxes are fitted
 * afterwards.
 */
#include "fast_layered_layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace mermaid {

namespace {

// Limit for the whole graph, not per edge. An edge whose chain would exceed it is linked directly
// instead.
constexpr std::size_t kMaxVirtualNodes = 60000;
// Each of these sweeps is a pair: one pass down the ranks and one back up.
constexpr int kOrderingSweeps = 4;
constexpr int kPlacementSweeps = 4;
// Room a long edge takes up in each rank it crosses, so nodes there move aside for it.
constexpr double kVirtualWidth = 10;
constexpr double kLoopReach = 20;

// The per-node vectors are parallel: indices below the input's node count are real nodes, later
// ones are virtual. `x` and `y` hold centres. `up` and `down` mirror each other, and where the
// virtual-node limit was hit they can also join nodes several ranks apart.
struct Work {
    std::vector<double> width, height; // in rank-local orientation: height runs along ranks
    std::vector<int> rank;
    std::vector<std::vector<std::size_t>> up, down; // neighbours one rank above / below
    std::vector<std::vector<std::size_t>> layers;
    std::vector<double> x, y;
    std::vector<std::size_t> position; // index within its layer
};

// Longest-path ranks after turning back edges around (found by an iterative DFS).
std::vector<int> rank_nodes(const LayeredGraph& g, std::vector<bool>& reversed) {
    const std::size_t n = g.nodes.size();
    std::vector<std::vector<std::size_t>> out(n);
    // Self-loops are left out here and below, because a node waiting for itself would never reach
    // indegree zero.
    for (std::size_t e = 0; e < g.edges.size(); ++e)
        if (g.edges[e].from != g.edges[e].to)
            out[g.edges[e].from].push_back(e);
    reversed.assign(g.edges.size(), false);
    std::vector<int> state(n, 0); // 0 new, 1 on stack, 2 done
    std::vector<std::pair<std::size_t, std::size_t>> stack;
    for (std::size_t start = 0; start < n; ++start) {
        if (state[start])
            continue;
        stack.push_back({start, 0});
        state[start] = 1;
        while (!stack.empty()) {
            // Both names refer into the stack's top entry, so `next` keeps its progress between
            // visits. The push below may reallocate the stack, so neither may be used after it.
            auto& [v, next] = stack.back();
            if (next < out[v].size()) {
                std::size_t e = out[v][next++];
                std::size_t w = g.edges[e].to;
                // A target still on the stack closes a cycle. For A to B to C to A, the last edge
                // is marked and then counts as A to C, giving ranks 0, 1 and 2.
                if (state[w] == 1)
                    reversed[e] = true;
                else if (state[w] == 0) {
                    state[w] = 1;
                    stack.push_back({w, 0});
                }
            } else {
                state[v] = 2;
                stack.pop_back();
            }
        }
    }
    std::vector<std::vector<std::pair<std::size_t, int>>> succ(n);
    std::vector<int> indegree(n, 0);
    for (std::size_t e = 0; e < g.edges.size(); ++e) {
        const auto& edge = g.edges[e];
        if (edge.from == edge.to)
            continue;
        std::size_t a = reversed[e] ? edge.to : edge.from;
        std::size_t b = reversed[e] ? edge.from : edge.to;
        // A length of at least 1 keeps the two ends of an edge in different ranks, which the
        // layer-by-layer steps depend on.
        succ[a].push_back({b, std::max(1, edge.min_length)});
        ++indegree[b];
    }
    std::vector<int> rank(n, 0);
    std::vector<std::size_t> queue;
    for (std::size_t v = 0; v < n; ++v)
        if (indegree[v] == 0)
            queue.push_back(v);
    // A node is queued only once its last incoming edge has been handled, so its rank is final
    // when it is read here. If one path gives rank 1 and another rank 3, it keeps 3.
    for (std::size_t head = 0; head < queue.size(); ++head) {
        std::size_t v = queue[head];
        for (auto [w, len] : succ[v]) {
            rank[w] = std::max(rank[w], rank[v] + len);
            if (--indegree[w] == 0)
                queue.push_back(w);
        }
    }
    return rank;
}

// Reduces crossings with the barycentre heuristic: each layer is sorted by the mean position of
// its nodes' neighbours in the direction the pass comes from. Neighbours at positions 0 and 3 give
// a key of 1.5.
void order_layers(Work& w) {
    auto sweep = [&](bool downward) {
        std::size_t count = w.layers.size();
        for (std::size_t step = 1; step < count; ++step) {
            // The layer a pass starts from stays fixed as its reference. With 5 layers, the
            // downward pass visits 1 to 4 and the upward pass 3 to 0.
            std::size_t r = downward ? step : count - 1 - step;
            auto& layer = w.layers[r];
            std::vector<double> key(layer.size());
            for (std::size_t i = 0; i < layer.size(); ++i) {
                const auto& neighbours = downward ? w.up[layer[i]] : w.down[layer[i]];
                if (neighbours.empty()) {
                    // A node without neighbours on that side uses its current index as its key.
                    key[i] = double(i);
                    continue;
                }
                double sum = 0;
                for (std::size_t v : neighbours)
                    sum += double(w.position[v]);
                key[i] = sum / double(neighbours.size());
            }
            std::vector<std::size_t> index(layer.size());
            std::iota(index.begin(), index.end(), 0);
            // Stability keeps nodes with equal keys in their present order, so ties cause no
            // needless swaps.
            std::stable_sort(index.begin(), index.end(),
                             [&](std::size_t a, std::size_t b) { return key[a] < key[b]; });
            std::vector<std::size_t> sorted(layer.size());
            for (std::size_t i = 0; i < index.size(); ++i)
                sorted[i] = layer[index[i]];
            layer = std::move(sorted);
            // Positions must be refreshed before the next layer, whose keys are computed from
            // them.
            for (std::size_t i = 0; i < layer.size(); ++i)
                w.position[layer[i]] = i;
        }
    };
    for (int i = 0; i < kOrderingSweeps; ++i) {
        sweep(true);
        sweep(false);
    }
}

// Assigns x coordinates without changing the order inside a layer. Layers are first packed from
// the left, then repeatedly pulled towards the mean x of their neighbours.
void place_layers(Work& w, double spacing) {
    auto separation = [&](std::size_t a, std::size_t b) {
        // Distance between centres: half of each width plus the gap.
        return (w.width[a] + w.width[b]) / 2 + spacing;
    };
    for (auto& layer : w.layers) {
        double x = 0;
        for (std::size_t i = 0; i < layer.size(); ++i) {
            if (i)
                x += separation(layer[i - 1], layer[i]);
            w.x[layer[i]] = x;
        }
    }
    auto sweep = [&](bool downward) {
        std::size_t count = w.layers.size();
        for (std::size_t step = 1; step < count; ++step) {
            std::size_t r = downward ? step : count - 1 - step;
            auto& layer = w.layers[r];
            if (layer.empty())
                continue;
            std::vector<double> desired(layer.size());
            for (std::size_t i = 0; i < layer.size(); ++i) {
                const auto& neighbours = downward ? w.up[layer[i]] : w.down[layer[i]];
                if (neighbours.empty()) {
                    desired[i] = w.x[layer[i]];
                    continue;
                }
                double sum = 0;
                for (std::size_t v : neighbours)
                    sum += w.x[v];
                desired[i] = sum / double(neighbours.size());
            }
            // Two ways to resolve overlaps: `left` pushes nodes rightwards and `right` pushes them
            // leftwards. If two nodes both want x 100 and need 50 between them, these give 100,
            // 150 and 50, 100; the average 75, 125 is centred on the wish.
            std::vector<double> left(layer.size()), right(layer.size());
            for (std::size_t i = 0; i < layer.size(); ++i)
                left[i] =
                    i == 0 ? desired[i]
                           : std::max(desired[i], left[i - 1] + separation(layer[i - 1], layer[i]));
            for (std::size_t i = layer.size(); i-- > 0;)
                right[i] =
                    i + 1 == layer.size()
                        ? desired[i]
                        : std::min(desired[i], right[i + 1] - separation(layer[i], layer[i + 1]));
            for (std::size_t i = 0; i < layer.size(); ++i) {
                double x = (left[i] + right[i]) / 2;
                // Averaging two valid placements already keeps the separation, so this only
                // absorbs rounding.
                if (i)
                    x = std::max(x, w.x[layer[i - 1]] + separation(layer[i - 1], layer[i]));
                w.x[layer[i]] = x;
            }
        }
    };
    for (int i = 0; i < kPlacementSweeps; ++i) {
        sweep(true);
        sweep(false);
    }
}

// A smooth curve through the points (Catmull-Rom turned into cubic pieces).
CubicPath smooth_through(const std::vector<Point>& p) {
    CubicPath path;
    if (p.size() < 2)
        return path;
    path.points.push_back(p[0]);
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        // The end points have no outer neighbour and stand in for it themselves. A lone segment
        // from 0 to 60 gets controls at 10 and 50, which is a straight line.
        Point before = i == 0 ? p[i] : p[i - 1];
        Point after = i + 2 < p.size() ? p[i + 2] : p[i + 1];
        // Each segment appends two controls and an end point, so n points give 3(n - 1) + 1
        // entries.
        path.points.push_back(
            {p[i].x + (p[i + 1].x - before.x) / 6, p[i].y + (p[i + 1].y - before.y) / 6});
        path.points.push_back(
            {p[i + 1].x - (after.x - p[i].x) / 6, p[i + 1].y - (after.y - p[i].y) / 6});
        path.points.push_back(p[i + 1]);
    }
    return path;
}

} // namespace

// Counts real nodes plus the virtual ones that long edges would need, without applying
// kMaxVirtualNodes. An edge across 4 ranks adds 3.
std::size_t ranked_graph_size(const LayeredGraph& g) {
    std::vector<bool> reversed;
    std::vector<int> rank = rank_nodes(g, reversed);
    std::size_t size = g.nodes.size();
    for (const auto& edge : g.edges) {
        // The absolute value is needed because a turned edge has its `from` in the deeper rank; a
        // self-loop spans 0 and adds nothing.
        int span = std::abs(rank[edge.to] - rank[edge.from]);
        if (span > 1)
            size += std::size_t(span - 1);
    }
    return size;
}

LayeredResult fast_layered_layout(const LayeredGraph& g) {
    const bool sideways = g.direction == LayeredGraph::Direction::LeftRight ||
                          g.direction == LayeredGraph::Direction::RightLeft;
    const std::size_t n = g.nodes.size();
    Work w;
    for (const auto& node : g.nodes) {
        // Work's width runs along a layer, so for sideways directions the node's height takes that
        // role.
        w.width.push_back(sideways ? node.height : node.width);
        w.height.push_back(sideways ? node.width : node.height);
    }
    std::vector<bool> reversed;
    w.rank = rank_nodes(g, reversed);

    // Chains of virtual nodes for edges that span several ranks.
    std::vector<std::vector<std::size_t>> chains(g.edges.size());
    std::size_t virtual_count = 0;
    auto link = [&](std::size_t a, std::size_t b) {
        w.down[a].push_back(b);
        w.up[b].push_back(a);
    };
    w.up.resize(n);
    w.down.resize(n);
    for (std::size_t e = 0; e < g.edges.size(); ++e) {
        const auto& edge = g.edges[e];
        if (edge.from == edge.to)
            continue;
        // After the swap `a` lies in the upper rank, so `span` is at least 1.
        std::size_t a = reversed[e] ? edge.to : edge.from;
        std::size_t b = reversed[e] ? edge.from : edge.to;
        int span = w.rank[b] - w.rank[a];
        std::size_t previous = a;
        // If the chain does not fit under the limit, `previous` is still `a` and the edge is
        // linked straight to `b` with an empty chain. A later, shorter edge may still fit.
        if (span > 1 && virtual_count + std::size_t(span - 1) <= kMaxVirtualNodes) {
            for (int r = w.rank[a] + 1; r < w.rank[b]; ++r) {
                // Every per-node vector filled so far must grow together, or the new index would
                // not match across them.
                std::size_t v = w.width.size();
                w.width.push_back(kVirtualWidth);
                w.height.push_back(0);
                w.rank.push_back(r);
                w.up.emplace_back();
                w.down.emplace_back();
                link(previous, v);
                chains[e].push_back(v);
                previous = v;
                ++virtual_count;
            }
        }
        link(previous, b);
    }
    const std::size_t total = w.width.size();
    int max_rank = 0;
    for (int r : w.rank)
        max_rank = std::max(max_rank, r);
    w.layers.assign(std::size_t(max_rank) + 1, {});
    w.position.assign(total, 0);
    w.x.assign(total, 0);
    w.y.assign(total, 0);
    // First order: breadth first from the top rank, so related nodes start close together.
    std::vector<bool> seen(total, false);
    std::vector<std::size_t> queue;
    for (std::size_t v = 0; v < total; ++v)
        if (w.up[v].empty() && !seen[v]) {
            seen[v] = true;
            queue.push_back(v);
            // `queue` is both the search frontier and the final order. Starting at the node just
            // pushed continues behind the earlier searches without repeating them.
            for (std::size_t head = queue.size() - 1; head < queue.size(); ++head)
                for (std::size_t next : w.down[queue[head]])
                    if (!seen[next]) {
                        seen[next] = true;
                        queue.push_back(next);
                    }
        }
    for (std::size_t v = 0; v < total; ++v)
        if (!seen[v])
            queue.push_back(v);
    for (std::size_t v : queue) {
        w.position[v] = w.layers[std::size_t(w.rank[v])].size();
        w.layers[std::size_t(w.rank[v])].push_back(v);
    }
    order_layers(w);
    place_layers(w, g.node_spacing);

    double top = 0;
    // Each layer is a band as high as its tallest node, with all nodes centred in it. Heights 40
    // and 20 both get y 20, and with a spacing of 50 the next band starts at 90.
    for (const auto& layer : w.layers) {
        double height = 0;
        for (std::size_t v : layer)
            height = std::max(height, w.height[v]);
        for (std::size_t v : layer)
            w.y[v] = top + height / 2;
        top += height + g.rank_spacing;
    }

    // Normalise to start at zero, then turn to the requested direction.
    double min_x = 0, max_x = 0, max_y = std::max(0.0, top - g.rank_spacing);
    bool first = true;
    for (std::size_t v = 0; v < total; ++v) {
        double lo = w.x[v] - w.width[v] / 2, hi = w.x[v] + w.width[v] / 2;
        min_x = first ? lo : std::min(min_x, lo);
        max_x = first ? hi : std::max(max_x, hi);
        first = false;
    }
    const double span_x = max_x - min_x;
    // Swaps the axes for sideways layouts, then mirrors along the rank axis. That is why RightLeft
    // subtracts x from `max_y`: after the swap, x holds the rank coordinate.
    auto to_output = [&](double x, double y) {
        x -= min_x;
        Point p = sideways ? Point{y, x} : Point{x, y};
        if (g.direction == LayeredGraph::Direction::BottomUp)
            p.y = max_y - p.y;
        if (g.direction == LayeredGraph::Direction::RightLeft)
            p.x = max_y - p.x;
        return p;
    };
    LayeredResult result;
    result.size = sideways ? Size{max_y, span_x} : Size{span_x, max_y};
    for (std::size_t v = 0; v < n; ++v)
        result.centers.push_back(to_output(w.x[v], w.y[v]));
    for (std::size_t e = 0; e < g.edges.size(); ++e) {
        const auto& edge = g.edges[e];
        if (edge.from == edge.to) {
            // A self-loop starts and ends at the node's centre, using output coordinates and the
            // node's unswapped width.
            Point c = result.centers[edge.from];
            double reach = g.nodes[edge.from].width / 2 + kLoopReach;
            result.edge_paths.push_back(
                CubicPath{{c, {c.x + reach, c.y - reach}, {c.x + reach, c.y + reach}, c}});
            continue;
        }
        // Points are gathered from the upper rank to the lower, as the chain was built, and
        // flipped for turned edges so that the path runs from `from` to `to`. Paths join centres,
        // not borders.
        std::vector<Point> points{result.centers[reversed[e] ? edge.to : edge.from]};
        for (std::size_t v : chains[e])
            points.push_back(to_output(w.x[v], w.y[v]));
        points.push_back(result.centers[reversed[e] ? edge.from : edge.to]);
        if (reversed[e])
            std::reverse(points.begin(), points.end());
        result.edge_paths.push_back(smooth_through(points));
    }
    // Clusters: the box around their members, with room for the title on top.
    result.cluster_boxes.assign(g.clusters.size(), Rect{});
    std::vector<bool> has(g.clusters.size(), false);
    std::vector<Rect> boxes(g.clusters.size());
    auto grow = [&](std::size_t c, const Rect& r) {
        // The first rectangle replaces the default one; merging with it would stretch the box to
        // the origin.
        if (!has[c]) {
            boxes[c] = r;
            has[c] = true;
            return;
        }
        double x0 = std::min(boxes[c].x, r.x), y0 = std::min(boxes[c].y, r.y);
        double x1 = std::max(boxes[c].right(), r.right()),
               y1 = std::max(boxes[c].bottom(), r.bottom());
        boxes[c] = {x0, y0, x1 - x0, y1 - y0};
    };
    for (std::size_t v = 0; v < n; ++v)
        if (g.nodes[v].cluster >= 0) {
            Point c = result.centers[v];
            Rect r{c.x - g.nodes[v].width / 2, c.y - g.nodes[v].height / 2, g.nodes[v].width,
                   g.nodes[v].height};
            grow(std::size_t(g.nodes[v].cluster), r);
        }
    // Children come after parents, so walking backwards folds each child into its parent.
    for (std::size_t c = g.clusters.size(); c-- > 0;) {
        if (!has[c])
            continue;
        const auto& cluster = g.clusters[c];
        Rect& b = boxes[c];
        // A 100 by 40 content box at (50, 50) with margin 10 and title height 20 becomes 120 by 80
        // at (40, 20). A wider title extends the box to the right only.
        b = {b.x - g.cluster_margin, b.y - g.cluster_margin - cluster.title_height,
             std::max(b.width + 2 * g.cluster_margin, cluster.title_width),
             b.height + 2 * g.cluster_margin + cluster.title_height};
        result.cluster_boxes[c] = b;
        // The parent receives the padded box including its title, so nested margins add up.
        if (cluster.parent >= 0)
            grow(std::size_t(cluster.parent), b);
    }
    return result;
}

} // namespace mermaid
