#pragma once

#include "geometry.h"
#include "sankey_parser.h"

#include <optional>
#include <string>
#include <vector>

namespace mermaid {

struct PlacedSankeyNode {
    Rect box;
    double value = 0;
    std::size_t column = 0;
};

struct PlacedSankeyLink {
    double width = 0;
    double y0 = 0, y1 = 0; // centre of the band at the source and at the target
    double x0 = 0, x1 = 0; // source's right side, target's left side
};

struct SankeyLayout {
    Size size;
    std::vector<PlacedSankeyNode> nodes; // in SankeyDiagram::nodes order
    std::vector<PlacedSankeyLink> links; // in SankeyDiagram::links order
    std::size_t columns = 0;
};

inline constexpr double kSankeyWidth = 600;
inline constexpr double kSankeyHeight = 400;
inline constexpr double kSankeyNodeWidth = 10;

// Columns by the longest path from a source, placed by `align`; each column stacked
// with flows in proportion to their values, then relaxed towards the flows' other ends. Fails
// (nothing) when the flows form a cycle.
// Which column a node takes: sinks last (justify), by depth from the sources (left), by
// height above the sinks (right), or sources next to their first targets (center).
enum class SankeyAlign { Justify, Left, Right, Center };

std::optional<SankeyLayout> layout_sankey(const SankeyDiagram& diagram, double node_padding,
                                          SankeyAlign align = SankeyAlign::Justify);
std::string dump_sankey_layout(const SankeyDiagram& diagram, const SankeyLayout& layout);

} // namespace mermaid
