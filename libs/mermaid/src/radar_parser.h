#pragma once

#include "diagnostics.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mermaid {

struct RadarAxis {
    std::string id;
    std::string label;

    friend bool operator==(const RadarAxis&, const RadarAxis&) = default;
};

// One curve's values in axis order (values given by axis name are put in that order).
struct RadarCurve {
    std::string id;
    std::string label;
    std::vector<double> values;

    friend bool operator==(const RadarCurve&, const RadarCurve&) = default;
};

enum class RadarGraticule { Circle, Polygon };

struct RadarDiagram {
    std::string title;
    std::vector<RadarAxis> axes;
    std::vector<RadarCurve> curves;
    std::optional<double> max, min;
    int ticks = 5;
    RadarGraticule graticule = RadarGraticule::Circle;
    bool show_legend = true;
};

inline constexpr std::size_t kMaxRadarAxes = 100;
inline constexpr std::size_t kMaxRadarCurves = 100;
inline constexpr int kMaxRadarTicks = 50;

// Parses the statements after "radar-beta": title, axis, curve, max, min, ticks, graticule,
// showLegend.
std::variant<RadarDiagram, ParseError> parse_radar(std::string_view body, std::size_t offset);

} // namespace mermaid
