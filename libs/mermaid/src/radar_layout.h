#pragma once

#include "geometry.h"
#include "radar_parser.h"

#include <string>
#include <vector>

namespace mermaid {

struct RadarLayout {
    Size size;
    Point center;
    double radius = 0;
    double min = 0, max = 0;
    std::vector<Point> axis_ends;   // one per axis
    std::vector<Point> axis_labels; // a little past the axis ends: the labels' inner edges
    std::vector<std::vector<Point>> graticule; // rings from the innermost; polygons as points
    std::vector<double> ring_radii;
    std::vector<std::vector<Point>> curves; // one point per axis
    std::vector<Point> legend;              // top-left of each entry's swatch
    Point title_top;                        // the title's top centre
};

// A 600 px plot with 50 px margins, as the reference draws it.
RadarLayout layout_radar(const RadarDiagram& diagram);
std::string dump_radar_layout(const RadarDiagram& diagram, const RadarLayout& layout);

// A closed smooth path through `points` (Catmull-Rom with the given tension, 0 is straight).
std::string radar_curve_path(const std::vector<Point>& points, double tension);

} // namespace mermaid
