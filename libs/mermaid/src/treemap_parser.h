#pragma once

#include "color.h"
#include "diagnostics.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mermaid {

struct TreemapStyle {
    std::optional<Rgba> fill, stroke, color;
    std::optional<double> stroke_width;

    void apply(const TreemapStyle& other);
};

// A node of the hierarchy: a section (with children) or a leaf with a value.
struct TreemapNode {
    std::string name;
    std::optional<double> value;
    std::string class_name;
    std::vector<std::size_t> children; // indices into TreemapDiagram::nodes
    std::optional<std::size_t> parent;
    int depth = 0; // 1 for the top level
};

struct TreemapDiagram {
    std::string title;
    std::vector<TreemapNode> nodes; // in text order
    std::vector<std::size_t> roots; // the top-level nodes
    std::map<std::string, TreemapStyle> classes;
};

inline constexpr std::size_t kMaxTreemapNodes = 5000;
inline constexpr int kMaxTreemapDepth = 32;

// Parses the indented hierarchy after "treemap-beta"/"treemap": "\"Name\"" for a section,
// "\"Name\": 12" for a leaf, ":::class" after either, and classDef lines.
std::variant<TreemapDiagram, ParseError> parse_treemap(std::string_view body, std::size_t offset);

} // namespace mermaid
