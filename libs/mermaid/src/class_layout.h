#pragma once

#include "class_model.h"
#include "geometry.h"
#include "label_text.h"
#include "svg_writer.h"

#include <mermaid/mermaid.h>

#include <optional>
#include <string>
#include <vector>

namespace mermaid {

// One line of text inside a class box, positioned on its baseline.
struct ClassTextLine {
    std::string text;
    Point baseline;
    TextAnchor anchor = TextAnchor::Start;
    FontStyle style;
    double width = 0;
    bool underline = false;
};

struct PlacedClass {
    std::size_t index = 0; // into ClassDiagram::classes
    Rect box;
    double first_divider = 0;  // y of the line under the name
    double second_divider = 0; // y of the line under the attributes
    std::vector<ClassTextLine> lines;
};

struct PlacedClassNote {
    std::size_t index = 0; // into ClassDiagram::notes
    Rect box;
    LabelBlock label;
};

struct PlacedRelation {
    std::optional<std::size_t> relation; // into ClassDiagram::relations; none for a note's link
    CubicPath path;                      // between the marker bases
    Point start_tip;                     // where the path meets the first class
    Point end_tip;
    LabelBlock label;
    std::optional<Rect> label_box;
    LabelBlock from_cardinality, to_cardinality;
    Point from_cardinality_center, to_cardinality_center;
};

struct PlacedNamespace {
    std::size_t index = 0;
    Rect box;
    LabelBlock title;
    Point title_center;
};

struct ClassLayout {
    std::vector<PlacedClass> classes;
    std::vector<PlacedClassNote> notes;
    std::vector<PlacedRelation> relations;
    std::vector<PlacedNamespace> namespaces;
    Rect bounds;
};

// Length along the line that a relation's end marker takes.
double relation_marker_length(RelationEnd end);

std::optional<ClassLayout> layout_class_diagram(const ClassDiagram& diagram,
                                                const LayoutOptions& options, double font_size);

// One line per box, link and namespace with rounded coordinates, for layout tests.
std::string dump_class_layout(const ClassDiagram& diagram, const ClassLayout& layout);

struct Palette;
std::string write_class_svg(const ClassDiagram& diagram, const ClassLayout& layout,
                            const Palette& palette, const LayoutOptions& options,
                            const std::optional<std::string>& title);

} // namespace mermaid
