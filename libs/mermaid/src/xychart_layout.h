#pragma once

#include "geometry.h"
#include "xychart_parser.h"

#include <string>
#include <vector>

namespace mermaid {

struct XyTick {
    double position = 0; // x for a horizontal axis, y for a vertical one
    std::string label;
};

struct XyAxisLayout {
    bool horizontal = true; // drawn along the bottom or top edge
    bool at_start = false;  // top (horizontal) or left (vertical) of the plot
    std::vector<XyTick> ticks;
    std::string title;
    Point title_center; // vertical axis titles turn -90 degrees about it
    double line = 0;    // y of a horizontal axis line, x of a vertical one
};

struct XyBar {
    Rect box;
    std::size_t series = 0;
};

struct XyLine {
    std::vector<Point> points;
    std::size_t series = 0;
};

// A named series' entry beside the plot: a square for bars, a short stroke for lines.
struct XyLegendItem {
    std::size_t series = 0;
    Rect marker;
    Point text; // the label's left end, at its middle
};

struct XyChartLayout {
    Size size;
    Rect plot;
    XyAxisLayout category_axis, value_axis;
    std::vector<XyBar> bars;
    std::vector<XyLine> lines;
    std::vector<XyLegendItem> legend;
    Point title_center;
};

inline constexpr double kXyChartWidth = 700;
inline constexpr double kXyChartHeight = 500;
inline constexpr double kXyLabelFontSize = 14;
inline constexpr double kXyAxisTitleFontSize = 16;
inline constexpr double kXyTitleFontSize = 20;
inline constexpr double kXyTickLength = 5;
inline constexpr double kXyLabelPadding = 5;
inline constexpr double kXyLegendFontSize = 14;

XyChartLayout layout_xychart(const XyChart& chart, bool show_legend = true);
std::string dump_xychart_layout(const XyChart& chart, const XyChartLayout& layout);

// Round tick values covering [min, max], about `count` of them, at 1, 2 or 5 times a power of
// ten.
std::vector<double> nice_ticks(double min, double max, int count);
// A tick value as the reference prints it: "4000", "0.5", "-2.25".
std::string tick_label(double value);

} // namespace mermaid
