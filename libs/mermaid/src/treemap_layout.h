#pragma once

#include "geometry.h"
#include "treemap_parser.h"

#include <string>
#include <vector>

namespace mermaid {

struct PlacedTreemapNode {
    std::size_t node = 0;
    Rect box;
    double value = 0;      // its own, or the sum of its children's
    std::size_t color = 0; // scale index: sections in order, leaves take their section's
    bool section = false;
};

struct TreemapLayout {
    Size size;
    double top = 0;                       // below the title
    std::vector<PlacedTreemapNode> nodes; // parents before their children
};

inline constexpr double kTreemapWidth = 1000;
inline constexpr double kTreemapHeight = 400;
inline constexpr double kTreemapHeader = 25;

TreemapLayout layout_treemap(const TreemapDiagram& diagram, double title_height);
std::string dump_treemap_layout(const TreemapDiagram& diagram, const TreemapLayout& layout);

} // namespace mermaid
