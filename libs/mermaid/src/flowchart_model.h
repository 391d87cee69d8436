#pragma once

#include "color.h"
#include "label_text.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mermaid {

enum class FlowDirection : std::uint8_t { TopDown, BottomUp, LeftRight, RightLeft };

enum class NodeShape : std::uint8_t {
    Rect,
    Rounded,
    Stadium,
    Subroutine,
    Cylinder,
    Circle,
    DoubleCircle,
    Asymmetric,
    Rhombus,
    Hexagon,
    Parallelogram,    // [/text/]
    ParallelogramAlt, // [\text\]
    Trapezoid,        // [/text\]
    TrapezoidAlt,     // [\text/]
    SmallCircle,      // start
    FramedCircle,     // stop
    Document,
    TextOnly,
};

const char* shape_name(NodeShape shape);

// Style properties from style, classDef and linkStyle lines.
struct StyleProps {
    std::optional<Rgba> fill;
    std::optional<Rgba> stroke;
    std::optional<Rgba> color;
    std::optional<double> stroke_width;
    std::optional<std::string> dash;

    void apply(const StyleProps& later);
};

struct LabelSource {
    std::string text;
    LabelSyntax syntax = LabelSyntax::Plain;

    friend bool operator==(const LabelSource&, const LabelSource&) = default;
};

struct FlowNode {
    std::string id;
    LabelSource label;
    NodeShape shape = NodeShape::Rect;
    std::vector<std::string> classes;
    StyleProps style;
};

enum class EdgeStroke : std::uint8_t { Normal, Thick, Dotted, Invisible };
enum class EdgeEnd : std::uint8_t { None, Arrow, Circle, Cross };

struct FlowEdge {
    std::string from; // node or subgraph id
    std::string to;
    EdgeStroke stroke = EdgeStroke::Normal;
    EdgeEnd start = EdgeEnd::None;
    EdgeEnd end = EdgeEnd::Arrow;
    int length = 1; // ranks the edge spans at least
    LabelSource label;
    StyleProps style;
    std::string id;       // from "A e1@--> B"; empty when the edge has none
    bool animate = false; // asked for by "e1@{ animate: true }"; drawn still
};

struct Subgraph {
    std::string id;
    LabelSource title;
    std::optional<FlowDirection> direction;
    int parent = -1;                  // index of the enclosing subgraph
    std::vector<std::string> members; // node ids that belong to this subgraph directly
};

struct Flowchart {
    FlowDirection direction = FlowDirection::TopDown;
    std::vector<FlowNode> nodes;
    std::map<std::string, std::size_t> node_index;
    std::vector<FlowEdge> edges;
    std::vector<Subgraph> subgraphs;
    std::map<std::string, StyleProps> class_defs;
    std::optional<StyleProps> default_link_style;
};

} // namespace mermaid
