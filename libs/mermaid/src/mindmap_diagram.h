#pragma once

#include "diagnostics.h"
#include "geometry.h"
#include "label_text.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mermaid {

struct Palette;

enum class MindmapShape : std::uint8_t { Default, Square, Rounded, Circle, Bang, Cloud, Hexagon };

struct MindmapNode {
    std::string id;
    std::string text;
    bool markdown = false;
    MindmapShape shape = MindmapShape::Default;
    std::vector<std::string> classes;
    std::string icon; // kept but not drawn: there is no icon font
    int parent = -1;
    std::vector<std::size_t> children;
    int depth = 0;
    int branch = -1; // which child of the root it descends from; -1 for the root
    int line = 0;
};

struct Mindmap {
    std::vector<MindmapNode> nodes; // nodes[0] is the root
};

inline constexpr std::size_t kMaxMindmapNodes = 2000;
inline constexpr int kMaxMindmapDepth = 64;

std::variant<Mindmap, ParseError> parse_mindmap(std::string_view body, std::size_t offset);

struct PlacedMindmapNode {
    Rect box;
    LabelBlock label;
    bool left = false; // on the root's left side
};

struct MindmapEdge {
    std::size_t from = 0, to = 0;
    CubicPath path;
    double width = 3;
};

struct MindmapLayout {
    std::vector<PlacedMindmapNode> nodes;
    std::vector<MindmapEdge> edges;
    Rect bounds;
};

MindmapLayout layout_mindmap(const Mindmap& map, double font_size);
std::string dump_mindmap_layout(const Mindmap& map, const MindmapLayout& layout);
std::string write_mindmap_svg(const Mindmap& map, const MindmapLayout& layout,
                              const Palette& palette);

} // namespace mermaid
