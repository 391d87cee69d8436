#pragma once

#include "color.h"
#include "diagnostics.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mermaid {

// A point's own look, from its inline styles or its class.
struct QuadrantPointStyle {
    std::optional<double> radius;
    std::optional<Rgba> color;
    std::optional<Rgba> stroke_color;
    std::optional<double> stroke_width;

    void apply(const QuadrantPointStyle& other);
};

struct QuadrantPoint {
    std::string label;
    double x = 0, y = 0; // 0..1
    std::string class_name;
    QuadrantPointStyle style;
};

struct QuadrantChart {
    std::string title;
    std::string x_left, x_right, y_bottom, y_top;
    std::array<std::string, 4> quadrants; // quadrant-1 (top right) .. quadrant-4 (bottom right)
    std::vector<QuadrantPoint> points;
    std::map<std::string, QuadrantPointStyle> classes;
};

inline constexpr std::size_t kMaxQuadrantPoints = 1000;

// Parses the statements after "quadrantChart".
std::variant<QuadrantChart, ParseError> parse_quadrant(std::string_view body, std::size_t offset);

} // namespace mermaid
