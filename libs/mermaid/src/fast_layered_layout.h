#pragma once

#include "layered_layout.h"

namespace mermaid {

// A simple layered layout (longest-path ranks, barycentre ordering, averaged placement) whose
// work grows about linearly with the graph. Used for graphs too large for dot to finish
// quickly; clusters get the box around their members.
LayeredResult fast_layered_layout(const LayeredGraph& graph);

// The nodes of the graph plus the virtual nodes its edges need across ranks (under
// longest-path ranking): what the cost of dot's crossing minimisation grows with.
std::size_t ranked_graph_size(const LayeredGraph& graph);

} // namespace mermaid
