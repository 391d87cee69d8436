#pragma once

#include "geometry.h"
#include "treemap_parser.h"

#include <optional>
#include <string>
#include <vector>

namespace mermaid {

struct PlacedTreemapNode {
    std::size_t node = 0;
    Rect box;
    double value = 0; // its own, or the sum of its children's
    // Colours by name, as ordinal scales hand them out: `color` indexes the section scale
    // (nothing for the hidden root, whose top-level leaves stay unfilled, and for every
    // thirteenth name), `text_color` the scale of label colours.
    std::optional<std::size_t> color;
    std::size_t text_color = 0;
    bool section = false;
};

struct TreemapOptions {
    double width = 1000, height = 400;
    double inner_padding = 10; // between siblings
};

struct TreemapLayout {
    Size size;
    double top = 0; // below the title
    // Sections from the top level down, then the leaves in text order: the order they are
    // painted in.
    std::vector<PlacedTreemapNode> nodes;
    std::size_t leaves = 0;
};

inline constexpr double kTreemapHeader = 25;

// Squarified tiles inside a hidden root that pads the top level like any section: a header
// and a margin around each section's children, the inner padding between siblings, and
// every edge rounded to whole pixels.
TreemapLayout layout_treemap(const TreemapDiagram& diagram, double title_height,
                             const TreemapOptions& options = {});
std::string dump_treemap_layout(const TreemapDiagram& diagram, const TreemapLayout& layout);

} // namespace mermaid
