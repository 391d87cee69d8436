#pragma once

#include "color.h"
#include "diagnostics.h"
#include "geometry.h"
#include "label_text.h"

#include <mermaid/mermaid.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mermaid {

enum class C4Kind : std::uint8_t { Person, System, Container, Component };
enum class C4Form : std::uint8_t { Box, Database, Queue };

struct C4Colors {
    std::optional<Rgba> background, border, font;
};

struct C4Element {
    std::string alias;
    C4Kind kind = C4Kind::System;
    C4Form form = C4Form::Box;
    bool external = false;
    std::string label, technology, description;
    int boundary = -1; // innermost enclosing boundary
    C4Colors colors;   // from UpdateElementStyle
};

struct C4Boundary {
    std::string alias;
    std::string label;
    std::string type;        // shown as "[TYPE]" under the label
    bool deployment = false; // deployment nodes have a solid outline
    C4Colors colors;         // background and border from UpdateElementStyle
    int parent = -1;
    std::vector<std::size_t> elements;
    std::vector<std::size_t> children;
};

struct C4Relation {
    std::size_t from = 0;
    std::size_t to = 0;
    std::string label, technology;
    bool both = false; // BiRel
    bool back = false; // Rel_Back: the arrow points at `from`
    std::optional<Rgba> text_color, line_color;
    double offset_x = 0, offset_y = 0;
};

struct C4Diagram {
    std::string keyword; // C4Context, C4Container, ...
    std::optional<std::string> title;
    std::vector<C4Element> elements;
    std::map<std::string, std::size_t, std::less<>> element_index;
    std::vector<C4Boundary> boundaries;
    std::vector<std::size_t> top_elements;   // outside every boundary
    std::vector<std::size_t> top_boundaries; // outermost boundaries
    std::vector<C4Relation> relations;
    int shapes_per_row = 4;
    int boundaries_per_row = 2;
};

// "<<person>>", "<<external_system_db>>", ...
std::string c4_type_name(const C4Element& element);

std::variant<C4Diagram, ParseError> parse_c4(std::string_view body, std::size_t offset);

struct PlacedC4Element {
    std::size_t element = 0;
    Rect box;  // the room taken in its row: a person's head and body, a queue's end caps
    Rect body; // the rectangle, a person's body, a cylinder's straight part with its caps
    double head_radius = 0; // persons
    double cap = 0;         // the half-height of a database's rims, the half-width of a queue's
    double corner = 0;      // corner radius of a box or a person's body
    LabelBlock label, type, description; // the bold name, "[Container: Go]", the description
    double label_top = 0, type_top = 0, description_top = 0;
    double text_center_x = 0;
};

// Whether `p` lies inside the drawn outline of the element.
bool c4_outline_contains(const C4Element& element, const PlacedC4Element& placed, Point p);

struct PlacedC4Boundary {
    std::size_t boundary = 0;
    Rect box;
    LabelBlock label, type;
    double label_center_y = 0, type_center_y = 0;
};

struct PlacedC4Relation {
    std::size_t relation = 0;
    Point start, end;             // on the outlines
    std::optional<Point> control; // a quadratic curve's control point; a straight line without
    LabelBlock label, technology;
    Point label_center, technology_center;
};

struct C4Layout {
    std::vector<PlacedC4Boundary> boundaries; // inner ones first
    std::vector<PlacedC4Element> elements;
    std::vector<PlacedC4Relation> relations;
    LabelBlock title;
    Point title_start; // baseline start of the title, written left-aligned
    Rect bounds;
};

C4Layout layout_c4(const C4Diagram& diagram);
std::string dump_c4_layout(const C4Diagram& diagram, const C4Layout& layout);

struct Palette;
std::string write_c4_svg(const C4Diagram& diagram, const C4Layout& layout, const Palette& palette,
                         const LayoutOptions& options);

} // namespace mermaid
