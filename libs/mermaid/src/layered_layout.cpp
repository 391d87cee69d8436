/*
 * Places the nodes, edges and clusters of a ranked graph, either through Graphviz's dot or, for
 * larger inputs, through fast_layered_layout. layered_layout builds a cgraph graph under a mutex,
 * runs dot and converts the positions to a top-left origin. The graph's memory comes from one
 * shared arena that is reset when the graph closes, so the mutex must be held from opening to
 * closing. add_labelled_edge and labelled_edge_path belong together: the first splits an edge
 * around a label node before layout, the second joins the two routes afterwards.
 */
#include "layered_layout.h"

#include "fast_layered_layout.h"

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace mermaid {

namespace {

// Dividing px by this makes one px equal one of dot's points, so coordinates read back need no
// scaling.
constexpr double kPointsPerInch = 72;

// Above these sizes dot's crossing minimisation takes too long (seconds to minutes for a few
// thousand edges), and the linear layout takes over. The size that counts is that of the
// ranked graph, long edges included; below the limits dot took at most about 0.4 s on
// random graphs.
constexpr std::size_t kDotMaxNodes = 400;
constexpr std::size_t kDotMaxEdges = 600;
constexpr std::size_t kDotMaxRankedSize = 2500;

std::mutex& graphviz_mutex() {
    static std::mutex mutex;
    return mutex;
}

// Created on first use and kept for the life of the process. It is used with graphviz_mutex held.
GVC_t* context() {
    static GVC_t* gvc = [] {
        agseterr(AGMAX); // no warnings on stderr
        return gvContext();
    }();
    return gvc;
}

// Fixed-point text as printf's "%.<digits>f" writes it (to_chars rounds the same way).
std::string fixed(double value, int digits) {
    char buffer[64];
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
    // A value too long for the buffer becomes "0" rather than a truncated number.
    if (ec != std::errc{})
        return "0";
    return std::string(buffer, end);
}

std::string inches(double px) {
    // The lower bound keeps zero and negative sizes positive even after rounding to four digits:
    // 0.01 px is written as 0.0001. An ordinary 50 px becomes 0.6944.
    return fixed(std::max(px, 0.01) / kPointsPerInch, 4);
}

std::string number(double value) {
    return fixed(value, 3);
}

void set(void* object, const char* name, const std::string& value) {
    agsafeset(object, const_cast<char*>(name), const_cast<char*>(value.c_str()),
              const_cast<char*>(""));
}

// Attributes of every node or edge are declared once with a default; per-object values go
// through the symbol, which spares a lookup by name for each object.
Agsym_t* declare(Agraph_t* graph, int kind, const char* name, const char* value) {
    return agattr(graph, kind, const_cast<char*>(name), const_cast<char*>(value));
}

void set(void* object, Agsym_t* symbol, const std::string& value) {
    agxset(object, symbol, const_cast<char*>(value.c_str()));
}

// Graphviz's graph objects come from a bump allocator: closing the graph then drops them all
// at once instead of deleting node by node, and allocation is a pointer increment. The blocks
// are kept for the next layout (calls are serialised).
class GraphArena {
public:
    void* allocate(std::size_t size) {
        // Rounds up to a multiple of kAlign, so m_used stays aligned and so does each pointer
        // handed out. With an alignment of 16, a request for 20 bytes takes 32.
        size = (size + kAlign - 1) / kAlign * kAlign;
        if (size > kBlockSize) {
            m_large.push_back(std::make_unique<std::byte[]>(size));
            return m_large.back().get(); // value-initialised: zeroed
        }
        // The unused tail of the current block is given up; a request never spans two blocks.
        if (m_used + size > kBlockSize) {
            ++m_block;
            m_used = 0;
        }
        // m_block moves by one at a time and so is never more than one past the last block; a
        // single push_back is enough. After a reset the existing blocks are used first.
        if (m_block == m_blocks.size())
            m_blocks.push_back(std::make_unique<std::byte[]>(kBlockSize));
        std::byte* p = m_blocks[m_block].get() + m_used;
        m_used += size;
        // A reused block still holds the previous graph's bytes, and cgraph counts on zeroed
        // memory.
        std::memset(p, 0, size);
        return p;
    }
    // Invalidates all memory handed out so far. Oversized pieces are freed, while the ordinary
    // blocks stay for reuse.
    void reset() {
        m_large.clear();
        m_block = 0;
        m_used = 0;
    }

    static constexpr std::size_t kAlign = alignof(std::max_align_t);
    static constexpr std::size_t kBlockSize = 64 * 1024;

private:
    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
    std::vector<std::unique_ptr<std::byte[]>> m_large;
    std::size_t m_block = 0;
    std::size_t m_used = 0;
};

GraphArena& graph_arena() {
    static GraphArena arena;
    return arena;
}

// Each graph opened with this discipline gets the same arena, so only one may be open at a time:
// closing it would pull the memory from under another.
void* arena_open(Agdisc_t*) {
    return &graph_arena();
}
void* arena_alloc(void* heap, std::size_t size) {
    return static_cast<GraphArena*>(heap)->allocate(size);
}
// Always moves to new memory. Bytes beyond old_size are already zero from allocate, and the old
// piece stays occupied until the reset.
void* arena_resize(void* heap, void* old, std::size_t old_size, std::size_t size) {
    void* p = static_cast<GraphArena*>(heap)->allocate(size);
    if (old)
        std::memcpy(p, old, std::min(old_size, size));
    return p;
}
void arena_free(void*, void*) {}
void arena_close(void* heap) {
    static_cast<GraphArena*>(heap)->reset();
}

Agmemdisc_t arena_memory = {arena_open, arena_alloc, arena_resize, arena_free, arena_close};
Agdisc_t arena_discipline = {&arena_memory, &AgIdDisc, &AgIoDisc};

// Cleans up on every way out of layered_layout. The layout has to be freed before the graph it
// hangs on, and only if dot finished it.
struct GraphHandle {
    Agraph_t* graph = nullptr;
    bool laid_out = false;
    ~GraphHandle() {
        if (laid_out)
            gvFreeLayout(context(), graph);
        if (graph)
            agclose(graph); // releases the arena
    }
};

} // namespace

std::optional<LayeredResult> layered_layout(const LayeredGraph& input) {
    // Decided before the lock is taken, so the linear layout never waits for a running dot. The
    // ranked size comes last and is computed only when the plain counts pass.
    if (input.nodes.size() > kDotMaxNodes || input.nodes.size() > input.dot_node_limit ||
        input.edges.size() > kDotMaxEdges || ranked_graph_size(input) > kDotMaxRankedSize)
        return fast_layered_layout(input);
    std::lock_guard lock(graphviz_mutex());
    GVC_t* gvc = context();
    if (!gvc)
        return std::nullopt;
    // Declared after the lock and so destroyed before it: the graph closes and the arena resets
    // while the mutex is still held.
    GraphHandle handle;
    char name[] = "g";
    handle.graph = agopen(name, Agdirected, &arena_discipline);
    Agraph_t* g = handle.graph;
    // Indexed by the value of Direction, so the order must follow that enum.
    const char* rankdir[] = {"TB", "BT", "LR", "RL"};
    set(g, "rankdir", rankdir[static_cast<int>(input.direction)]);
    set(g, "nodesep", inches(input.node_spacing));
    set(g, "ranksep", inches(input.rank_spacing));
    set(g, "splines", "true");
    if (input.keep_edge_order)
        set(g, "ordering", "out");
    // The floor of 0.01 keeps a zero or negative effort from reaching dot.
    if (input.crossing_effort != 1)
        set(g, "mclimit", number(std::max(input.crossing_effort, 0.01)));

    std::vector<Agraph_t*> clusters(input.clusters.size(), nullptr);
    for (std::size_t i = 0; i < input.clusters.size(); ++i) {
        const auto& cluster = input.clusters[i];
        // Subgraphs are created in input order, so a parent must have a smaller index than its
        // child. A cluster naming itself or a later one is placed directly under the root.
        Agraph_t* parent =
            cluster.parent >= 0 && std::size_t(cluster.parent) < i ? clusters[cluster.parent] : g;
        // dot treats a subgraph as a cluster, with a box of its own, only if its name begins with
        // "cluster".
        std::string cluster_name = "cluster_";
        cluster_name += std::to_string(i);
        clusters[i] = agsubg(parent, cluster_name.data(), 1);
        set(clusters[i], "margin", number(input.cluster_margin));
        if (cluster.title_width > 0 && cluster.title_height > 0) {
            // A fixed-size empty table reserves exactly the title's room.
            std::string html = "<TABLE BORDER=\"0\" CELLPADDING=\"0\" CELLSPACING=\"0\" "
                               "FIXEDSIZE=\"TRUE\" WIDTH=\"" +
                               std::to_string(int(std::ceil(cluster.title_width))) +
                               "\" HEIGHT=\"" +
                               std::to_string(int(std::ceil(cluster.title_height))) +
                               "\"><TR><TD></TD></TR></TABLE>";
            // Marks the string as an HTML-like label, so that it is read as a table and not as
            // literal text. The reference taken here is given back once the attribute is set.
            char* label = agstrdup_html(g, html.data());
            agsafeset(clusters[i], const_cast<char*>("label"), label, const_cast<char*>(""));
            agstrfree(g, label);
            set(clusters[i], "labelloc", "t");
        }
    }

    // With a fixed size and an empty label, dot takes the given width and height as they are
    // instead of fitting the box to text.
    declare(g, AGNODE, "shape", "box");
    declare(g, AGNODE, "fixedsize", "true");
    declare(g, AGNODE, "label", "");
    Agsym_t* node_width = declare(g, AGNODE, "width", "");
    Agsym_t* node_height = declare(g, AGNODE, "height", "");
    std::vector<Agnode_t*> nodes(input.nodes.size());
    for (std::size_t i = 0; i < input.nodes.size(); ++i) {
        const auto& node = input.nodes[i];
        // An index of -1 or beyond the clusters puts the node in the root graph.
        Agraph_t* owner = node.cluster >= 0 && std::size_t(node.cluster) < clusters.size()
                              ? clusters[node.cluster]
                              : g;
        // Anonymous: names would only cost string lookups.
        nodes[i] = agnode(owner, nullptr, 1);
        if (owner != g)
            agsubnode(owner, nodes[i], 1);
        set(nodes[i], node_width, inches(node.width));
        set(nodes[i], node_height, inches(node.height));
    }
    // These defaults match the values skipped in the loop below; changing one means changing the
    // other.
    Agsym_t* edge_minlen = declare(g, AGEDGE, "minlen", "1");
    Agsym_t* edge_weight = declare(g, AGEDGE, "weight", "1.000");
    // Without clipping, routes run to the node centres instead of stopping at the borders, and
    // with no arrowhead dot does not shorten their ends.
    declare(g, AGEDGE, "headclip", "false");
    declare(g, AGEDGE, "tailclip", "false");
    declare(g, AGEDGE, "arrowhead", "none");
    std::vector<Agedge_t*> edges(input.edges.size());
    for (std::size_t i = 0; i < input.edges.size(); ++i) {
        const auto& edge = input.edges[i];
        // from and to index nodes without a check, so they must be valid positions in input.nodes.
        edges[i] = agedge(g, nodes[edge.from], nodes[edge.to], nullptr, 1);
        // Negative lengths are raised to 0, which allows both ends on the same rank.
        if (edge.min_length != 1)
            set(edges[i], edge_minlen, std::to_string(std::max(0, edge.min_length)));
        if (edge.weight != 1)
            set(edges[i], edge_weight, number(edge.weight));
    }

    // On failure laid_out is still false, so the handle only closes the graph.
    if (gvLayout(gvc, g, "dot") != 0)
        return std::nullopt;
    handle.laid_out = true;

    boxf bb = GD_bb(g);
    // dot's y axis points up. With a box from 0 to 200, a point at y = 150 ends up at 200 - 150 =
    // 50 from the top.
    const double height = bb.UR.y - bb.LL.y;
    auto convert = [&](pointf p) { return Point{p.x - bb.LL.x, height - (p.y - bb.LL.y)}; };

    LayeredResult result;
    result.size = {bb.UR.x - bb.LL.x, height};
    result.centers.reserve(nodes.size());
    for (Agnode_t* node : nodes)
        result.centers.push_back(convert(ND_coord(node)));
    result.edge_paths.resize(edges.size());
    for (std::size_t i = 0; i < edges.size(); ++i) {
        Agedge_t* edge = edges[i];
        CubicPath path;
        const splines* spl = ED_spl(edge);
        if (spl && spl->size > 0) {
            for (int b = 0; b < spl->size; ++b) {
                const bezier& piece = spl->list[b];
                // Later pieces start where the previous one ended, so their first point is
                // skipped: two pieces of four points give seven.
                for (int k = (path.points.empty() ? 0 : 1); k < piece.size; ++k)
                    path.points.push_back(convert(piece.list[k]));
            }
        }
        // A cubic path has 3n + 1 points. Anything else, including an edge without a spline,
        // becomes a straight line whose control points sit on its ends.
        if (path.points.size() < 4 || (path.points.size() - 1) % 3 != 0) {
            Point a = result.centers[input.edges[i].from];
            Point b = result.centers[input.edges[i].to];
            path.points = {a, a, b, b};
        } else {
            // Orient every path from `from` to `to`, whichever way dot stored it.
            Point a = result.centers[input.edges[i].from];
            auto distance = [](Point p, Point q) { return std::hypot(p.x - q.x, p.y - q.y); };
            if (distance(path.points.back(), a) < distance(path.points.front(), a))
                std::reverse(path.points.begin(), path.points.end());
        }
        result.edge_paths[i] = std::move(path);
    }
    result.cluster_boxes.resize(clusters.size());
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        boxf box = GD_bb(clusters[i]);
        // The top edge is UR.y in dot's upward frame, so the left x is paired with the upper y.
        Point top_left = convert({box.LL.x, box.UR.y});
        result.cluster_boxes[i] = {top_left.x, top_left.y, box.UR.x - box.LL.x,
                                   box.UR.y - box.LL.y};
    }
    return result;
}

LabelledEdge add_labelled_edge(LayeredGraph& graph, std::size_t from, std::size_t to, Size label,
                               int cluster) {
    LabelledEdge edge;
    // Positions rather than pointers, so they stay valid while more edges and nodes are appended,
    // but not if earlier ones are removed or reordered.
    edge.first_edge = graph.edges.size();
    if (label.width <= 0 || label.height <= 0) {
        // A length of 2 spans as many ranks as the two edges of length 1 that a labelled edge
        // gets.
        graph.edges.push_back({from, to, 2, 1});
        return edge;
    }
    edge.label_node = graph.nodes.size();
    graph.nodes.push_back({label.width, label.height, cluster});
    // The two halves must be added next to each other, because labelled_edge_path finds the second
    // at first_edge + 1.
    graph.edges.push_back({from, *edge.label_node, 1, 1});
    graph.edges.push_back({*edge.label_node, to, 1, 1});
    return edge;
}

CubicPath labelled_edge_path(const LayeredResult& result, const LabelledEdge& edge) {
    CubicPath path = result.edge_paths[edge.first_edge];
    if (edge.label_node) {
        const CubicPath& second = result.edge_paths[edge.first_edge + 1];
        // Both halves meet at the centre of the label node; dropping the duplicate point keeps the
        // 3n + 1 count, so 4 and 4 points make 7.
        path.points.insert(path.points.end(), second.points.begin() + 1, second.points.end());
    }
    return path;
}

} // namespace mermaid
