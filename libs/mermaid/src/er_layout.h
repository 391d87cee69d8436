#pragma once

#include "config_tree.h"
#include "er_model.h"
#include "geometry.h"
#include "label_text.h"

#include <mermaid/mermaid.h>

#include <optional>
#include <string>
#include <vector>

namespace mermaid {

// One cell of an entity's attribute table, its text on the baseline at `text_start`.
struct ErCell {
    Rect box;
    std::string text;
    Point text_start;
};

struct PlacedEntity {
    std::size_t index = 0; // into ErDiagram::entities
    Rect box;
    LabelBlock name;
    Point name_center;
    std::vector<Rect> rows;                 // attribute rows, top to bottom
    std::vector<std::vector<ErCell>> cells; // per row: type, name, then keys and comment
};

struct PlacedErRelation {
    std::size_t index = 0; // into ErDiagram::relations
    CubicPath path;        // from the first entity's border to the second's
    LabelBlock label;
    std::optional<Rect> label_box;
};

struct ErLayout {
    std::vector<PlacedEntity> entities;
    std::vector<PlacedErRelation> relations;
    FontStyle font;
    Rect bounds;
};

// Length along the line that a cardinality's crow's-foot marker takes at an entity's border.
double er_marker_length(ErCardinality cardinality);
// How far a marker reaches to either side of its line.
constexpr double kErMarkerHalfWidth = 9;
// The unit direction in which the line leaves its start (or its end), away from the entity.
Point er_end_direction(const CubicPath& path, bool at_start);

// Spacing between the entities of a rank and between ranks: Mermaid's for entity-relationship
// diagrams (140 and 80 px) unless the text's "er" settings give others.
LayoutOptions er_layout_options(LayoutOptions base, const ConfigTree& config);

std::optional<ErLayout> layout_er_diagram(const ErDiagram& diagram, const LayoutOptions& options,
                                          double font_size);

std::string dump_er_layout(const ErDiagram& diagram, const ErLayout& layout);

struct Palette;
std::string write_er_svg(const ErDiagram& diagram, const ErLayout& layout, const Palette& palette,
                         const LayoutOptions& options, const std::optional<std::string>& title);

} // namespace mermaid
