#pragma once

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

enum class ArchKind : std::uint8_t { Service, Junction, Group };
enum class ArchSide : std::uint8_t { Left, Right, Top, Bottom };

struct ArchNode {
    std::string id;
    ArchKind kind = ArchKind::Service;
    std::string icon; // "server", "database", ...; empty for junctions
    std::string title;
    int group = -1; // index of the enclosing group node
};

struct ArchEdge {
    std::size_t from = 0, to = 0;
    ArchSide from_side = ArchSide::Right, to_side = ArchSide::Left;
    bool arrow_from = false, arrow_to = false;
    bool from_group = false, to_group = false; // "{group}": the edge ends at the group's frame
    std::string label;
};

struct ArchDiagram {
    std::vector<ArchNode> nodes;
    std::map<std::string, std::size_t, std::less<>> index;
    std::vector<ArchEdge> edges;
};

std::variant<ArchDiagram, ParseError> parse_architecture(std::string_view body, std::size_t offset);

struct PlacedArchNode {
    std::size_t node = 0;
    Rect box; // the icon of a service, the point of a junction, the frame of a group
    LabelBlock title;
    Point title_center;
};

struct PlacedArchEdge {
    std::size_t edge = 0;
    std::vector<Point> points; // an orthogonal polyline from side to side
    LabelBlock label;
    Point label_center;
    bool label_turned = false; // beside a vertical run, read from below
};

inline constexpr double kArchLabelGap = 2; // between an edge and its label

struct ArchLayout {
    std::vector<PlacedArchNode> groups; // outer ones first
    std::vector<PlacedArchNode> nodes;  // services and junctions
    std::vector<PlacedArchEdge> edges;
    Rect bounds;
};

// Services, junctions and groups; fewer than other graphs, since placing on the grid is
// quadratic in the worst case.
inline constexpr std::size_t kMaxArchNodes = 1000;

inline constexpr double kArchIconSize = 80;
inline constexpr double kArchGroupIconSize = 30;

ArchLayout layout_architecture(const ArchDiagram& diagram, double font_size);
std::string dump_architecture_layout(const ArchDiagram& diagram, const ArchLayout& layout);

struct Palette;
std::string write_architecture_svg(const ArchDiagram& diagram, const ArchLayout& layout,
                                   const Palette& palette, double padding,
                                   const std::optional<std::string>& title);

} // namespace mermaid
