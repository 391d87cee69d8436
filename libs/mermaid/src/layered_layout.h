#pragma once

#include "geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mermaid {

// A graph to be laid out in ranks (Graphviz dot). All sizes in px. The result is in a
// top-left-origin frame that starts at (0, 0).
struct LayeredGraph {
    enum class Direction : std::uint8_t { TopDown, BottomUp, LeftRight, RightLeft };

    struct Node {
        double width = 0;
        double height = 0;
        int cluster = -1; // innermost cluster, -1 for none
    };
    struct Edge {
        std::size_t from = 0;
        std::size_t to = 0;
        int min_length = 1; // in ranks
        double weight = 1;
    };
    struct Cluster {
        int parent = -1;
        double title_width = 0;
        double title_height = 0;
    };

    Direction direction = Direction::TopDown;
    double node_spacing = 50;
    double rank_spacing = 50;
    double cluster_margin = 8;
    // Scales dot's crossing-minimisation passes (its mclimit); 1 is dot's own effort. Below 1
    // the layout is quicker and may keep a few more crossings.
    double crossing_effort = 1;
    // Keeps each node's out-edges left to right in the order they were added (dot's
    // ordering=out). Without it crossing minimisation is free to reorder them, and quicker.
    bool keep_edge_order = true;
    std::vector<Node> nodes;
    std::vector<Edge> edges;
    std::vector<Cluster> clusters;
    // Graphs with more nodes than this take the linear layout, however small they are
    // otherwise (it is many times quicker than dot and its drawings of plain graphs are close).
    std::size_t dot_node_limit = SIZE_MAX;
};

struct LayeredResult {
    std::vector<Point> centers;        // per node
    std::vector<CubicPath> edge_paths; // per edge, from the centre of `from` to that of `to`
    std::vector<Rect> cluster_boxes;   // per cluster
    Size size;
};

// Runs dot. Serialised internally, since Graphviz keeps global state. Returns nothing when
// Graphviz fails.
std::optional<LayeredResult> layered_layout(const LayeredGraph& graph);

// An edge that may carry a label. A labelled edge is two layout edges through a node of the
// label's size, so the label gets its own room between the ranks; callers halve rank_spacing
// and give unlabelled edges twice the length to keep ranks apart as before.
struct LabelledEdge {
    std::size_t first_edge = 0;
    std::optional<std::size_t> label_node;
};
LabelledEdge add_labelled_edge(LayeredGraph& graph, std::size_t from, std::size_t to, Size label,
                               int cluster = -1);
// The laid-out route of such an edge, through its label node when it has one.
CubicPath labelled_edge_path(const LayeredResult& result, const LabelledEdge& edge);

} // namespace mermaid
