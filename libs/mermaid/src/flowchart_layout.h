#pragma once

#include "flowchart_model.h"
#include "geometry.h"
#include "label_text.h"

#include <mermaid/mermaid.h>

#include <optional>
#include <string>
#include <vector>

namespace mermaid {

struct PlacedNode {
    std::size_t node = 0;       // index into Flowchart::nodes
    Rect box;                   // the shape's bounding box
    std::vector<Point> outline; // closed outline, for edge clipping and drawing polygons
    LabelBlock label;
};

struct PlacedEdge {
    std::size_t edge = 0;           // index into Flowchart::edges
    CubicPath path;                 // from the start outline (or arrow base) to the end arrow base
    std::optional<Point> start_tip; // where a start marker touches the outline
    std::optional<Point> end_tip;
    LabelBlock label;
    std::optional<Rect> label_box;
};

struct PlacedCluster {
    std::size_t subgraph = 0;
    Rect box;
    LabelBlock title;
    Point title_center;
    StyleProps style; // over the theme's cluster colours
};

struct FlowLayout {
    std::vector<PlacedNode> nodes;
    std::vector<PlacedEdge> edges; // invisible links are left out
    std::vector<PlacedCluster> clusters;
    Rect bounds; // everything drawn, without padding
};

// Where a shape's label is centred.
Point flowchart_label_center(NodeShape shape, const Rect& box);

// Label font for flowcharts.
FontStyle flowchart_font(double size_px);

// Measures, ranks and routes a parsed flowchart.
std::optional<FlowLayout> layout_flowchart(const Flowchart& chart, const LayoutOptions& options,
                                           double font_size);

// One line per node, edge and cluster with rounded coordinates, for layout tests.
std::string dump_flowchart_layout(const Flowchart& chart, const FlowLayout& layout);

struct Palette;
std::string write_flowchart_svg(const Flowchart& chart, const FlowLayout& layout,
                                const Palette& palette, const LayoutOptions& options,
                                const std::optional<std::string>& title);

} // namespace mermaid
