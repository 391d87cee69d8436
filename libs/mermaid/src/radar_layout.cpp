/*
 * Works out where each part of a radar chart goes, without drawing it. layout_radar turns axes,
 * ticks and curve values into positions, radar_curve_path turns one laid-out curve into SVG path
 * data, and dump_radar_layout prints a layout as text. One angle rule serves axis ends, labels,
 * polygon rings and curves, so entry i in each of them belongs to axis i. The value range is
 * settled before the curves because their points are scaled by it.
 */
#include "radar_layout.h"

#include "svg_writer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mermaid {

namespace {

constexpr double kPlotSize = 600;
constexpr double kMargin = 50;
constexpr double kAxisLabelFactor = 1.05;
constexpr double kAxisLabelPad = 4;
constexpr double kLegendLineHeight = 20;

// Angles are in radians and grow clockwise on the picture, since y points down.
Point at_angle(Point center, double radius, double angle) {
    return {center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)};
}

} // namespace

RadarLayout layout_radar(const RadarDiagram& diagram) {
    RadarLayout layout;
    layout.size = {kPlotSize + 2 * kMargin, kPlotSize + 2 * kMargin};
    layout.center = {kMargin + kPlotSize / 2, kMargin + kPlotSize / 2};
    layout.radius = kPlotSize / 2;
    // Starting from 0 means that data below zero throughout gives an upper bound of 0, not its own
    // largest value.
    double data_max = 0;
    for (const RadarCurve& curve : diagram.curves)
        for (double v : curve.values)
            data_max = std::max(data_max, v);
    layout.min = diagram.min.value_or(0);
    layout.max = diagram.max.value_or(data_max);
    // Keeps the divisor for the curve points above zero: bounds of 10 and 10, or a max of 5 under
    // a min of 10, become 10..11.
    if (layout.max <= layout.min)
        layout.max = layout.min + 1;

    const std::size_t n = diagram.axes.size();
    // Taking off a quarter turn makes axis 0 point straight up; with four axes the others point
    // right, down and left.
    auto angle = [n](std::size_t i) {
        return 2 * std::numbers::pi * double(i) / double(std::max<std::size_t>(n, 1)) -
               std::numbers::pi / 2;
    };
    for (std::size_t i = 0; i < n; ++i) {
        layout.axis_ends.push_back(at_angle(layout.center, layout.radius, angle(i)));
        layout.axis_labels.push_back(
            at_angle(layout.center, layout.radius * kAxisLabelFactor + kAxisLabelPad, angle(i)));
    }
    for (int t = 0; t < diagram.ticks; ++t) {
        // Five ticks give radii of 60, 120, 180, 240 and 300. A circle graticule still gets an
        // empty ring for each, which keeps graticule and ring_radii equally long.
        double r = layout.radius * (t + 1) / diagram.ticks;
        layout.ring_radii.push_back(r);
        std::vector<Point> ring;
        if (diagram.graticule == RadarGraticule::Polygon)
            for (std::size_t i = 0; i < n; ++i)
                ring.push_back(at_angle(layout.center, r, angle(i)));
        layout.graticule.push_back(std::move(ring));
    }
    for (const RadarCurve& curve : diagram.curves) {
        std::vector<Point> points;
        for (std::size_t i = 0; i < n; ++i) {
            // Missing values count as the minimum and land on the centre, and surplus values are
            // ignored. Values outside the range are clamped: in 0..10, 7 gives a radius of 210 and
            // 12 gives 300.
            double v = i < curve.values.size() ? curve.values[i] : layout.min;
            double share = std::clamp((v - layout.min) / (layout.max - layout.min), 0.0, 1.0);
            points.push_back(at_angle(layout.center, layout.radius * share, angle(i)));
        }
        layout.curves.push_back(std::move(points));
    }
    // The first entry lands at 612.5, 87.5 and each further one 20 lower.
    if (diagram.show_legend)
        for (std::size_t i = 0; i < diagram.curves.size(); ++i)
            layout.legend.push_back(
                {layout.center.x + (kPlotSize / 2 + kMargin) * 3 / 4,
                 layout.center.y - (kPlotSize / 2 + kMargin) * 3 / 4 + kLegendLineHeight * i});
    layout.title_top = {layout.center.x, 0}; // at the top edge, clear of the first axis label
    return layout;
}

std::string radar_curve_path(const std::vector<Point>& p, double tension) {
    PathData d;
    const std::size_t n = p.size();
    if (n == 0)
        return {};
    d.move_to(p[0]);
    for (std::size_t i = 0; i < n; ++i) {
        // The indices wrap round to close the curve; adding n before subtracting 1 keeps the
        // unsigned index from underflowing at i = 0. Both segments that meet at a point take their
        // handles from the line between its two neighbours, which makes the joint smooth.
        Point p0 = p[(i + n - 1) % n], p1 = p[i], p2 = p[(i + 1) % n], p3 = p[(i + 2) % n];
        Point c1{p1.x + (p2.x - p0.x) * tension, p1.y + (p2.y - p0.y) * tension};
        Point c2{p2.x - (p3.x - p1.x) * tension, p2.y - (p3.y - p1.y) * tension};
        d.cubic_to(c1, c2, p2);
    }
    d.close();
    return d.str();
}

std::string dump_radar_layout(const RadarDiagram& diagram, const RadarLayout& layout) {
    auto n = [](double v) { return SvgWriter::number(v); };
    auto pt = [&](Point p) { return n(p.x) + "," + n(p.y); };
    std::string out = "radar " + n(layout.size.width) + "x" + n(layout.size.height) + " center " +
                      pt(layout.center) + " radius " + n(layout.radius) + " range " +
                      n(layout.min) + ".." + n(layout.max) + "\n";
    // The layout is indexed by the diagram's axes, so the two arguments must belong together.
    for (std::size_t i = 0; i < diagram.axes.size(); ++i)
        out += "axis \"" + diagram.axes[i].label + "\" end " + pt(layout.axis_ends[i]) + " label " +
               pt(layout.axis_labels[i]) + "\n";
    out += "rings";
    for (double r : layout.ring_radii)
        out += " " + n(r);
    out += "\n";
    for (std::size_t c = 0; c < diagram.curves.size(); ++c) {
        out += "curve \"" + diagram.curves[c].label + "\"";
        for (Point p : layout.curves[c])
            out += " " + pt(p);
        out += "\n";
    }
    for (std::size_t i = 0; i < layout.legend.size(); ++i)
        out += "legend " + std::to_string(i) + " at " + pt(layout.legend[i]) + "\n";
    return out;
}

} // namespace mermaid
