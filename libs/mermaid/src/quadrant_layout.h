#pragma once

#include "geometry.h"
#include "quadrant_parser.h"

#include <array>
#include <string>
#include <vector>

namespace mermaid {

// Where a line of text goes: `anchor` names its horizontal alignment; `top` says whether `at`
// is the top of the text (otherwise its vertical middle). Rotated text turns about `at`.
struct QuadrantText {
    std::string text;
    Point at;
    bool centred = true; // horizontally
    bool top = true;
    double size = 16;
    bool rotated = false; // -90 degrees, for the y axis
    int quadrant = -1;    // 0..3 for the quadrants' own labels
};

struct QuadrantLayout {
    Size size;
    Rect plot;                       // the four quadrants together
    std::array<Rect, 4> quadrants;   // quadrant-1 (top right) .. quadrant-4 (bottom right)
    std::vector<QuadrantText> texts; // title, axis labels, quadrant labels, point labels
    std::vector<Point> points;       // centres, in chart.points order
};

inline constexpr double kQuadrantChartSize = 500;

QuadrantLayout layout_quadrant(const QuadrantChart& chart);
std::string dump_quadrant_layout(const QuadrantChart& chart, const QuadrantLayout& layout);

} // namespace mermaid
