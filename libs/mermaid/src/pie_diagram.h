#pragma once

#include "diagnostics.h"
#include "geometry.h"
#include "label_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mermaid {

struct Palette;

struct PieSlice {
    std::string label; // as written, entity codes and all
    double value = 0;
};

struct PieChart {
    std::optional<std::string> title;
    bool show_data = false;
    std::vector<PieSlice> slices;
};

inline constexpr std::size_t kMaxPieSlices = 1000;

// Parses the statements after the "pie" keyword at `offset` of `body`.
std::variant<PieChart, ParseError> parse_pie(std::string_view body, std::size_t offset);

struct PlacedSlice {
    std::size_t slice = 0;
    double start_angle = 0; // radians, clockwise from twelve o'clock
    double end_angle = 0;
    std::string percent; // "40%"
    Point label_center;
};

struct PlacedLegendItem {
    std::size_t slice = 0;
    Rect swatch;
    std::string text;
    Point baseline; // start of the text
};

enum class PieLegendPosition { Right, Left, Top, Bottom, Center };

struct PieOptions {
    double text_position = 0.75; // the percentages' distance from the centre, of the radius
    double donut_hole = 0;       // the hole's radius, of the radius; 0 for a full pie
    PieLegendPosition legend = PieLegendPosition::Right;
};

struct PieLayout {
    Point center;
    double radius = 0;
    double inner_radius = 0;
    std::vector<PlacedSlice> slices; // slices of at least a hundredth of the whole
    std::vector<PlacedLegendItem> legend;
    std::optional<Point> title_baseline; // centre of the title's baseline
    Rect bounds;
};

PieLayout layout_pie(const PieChart& chart, const PieOptions& options = {});
std::string dump_pie_layout(const PieChart& chart, const PieLayout& layout);
std::string write_pie_svg(const PieChart& chart, const PieLayout& layout, const Palette& palette);

} // namespace mermaid
