/*
 * Places everything in a quadrant chart on a fixed 500 by 500 area. layout_quadrant first reserves
 * strips for the title and the axis labels, gives the rest to the plot, splits that into four
 * equal parts and then adds texts and points relative to them; dump_quadrant_layout prints the
 * result as text lines. No text is measured, so a long label changes nothing in the geometry.
 */
#include "quadrant_layout.h"

#include "svg_writer.h"

namespace mermaid {

namespace {

constexpr double kTitleFontSize = 20;
constexpr double kTitlePadding = 10;
constexpr double kQuadrantPadding = 5;
constexpr double kAxisLabelPadding = 5;
constexpr double kAxisLabelFontSize = 16;
constexpr double kQuadrantLabelFontSize = 16;
constexpr double kQuadrantTextTopPadding = 5;
constexpr double kPointTextPadding = 5;
constexpr double kPointLabelFontSize = 12;

} // namespace

QuadrantLayout layout_quadrant(const QuadrantChart& chart) {
    QuadrantLayout layout;
    layout.size = {kQuadrantChartSize, kQuadrantChartSize};
    const bool has_title = !chart.title.empty();
    const bool show_x = !chart.x_left.empty() || !chart.x_right.empty();
    const bool show_y = !chart.y_bottom.empty() || !chart.y_top.empty();
    // With points the x axis moves under the chart, out of the way of the quadrant labels.
    const bool x_on_top = chart.points.empty();
    // An axis strip takes 5 + 16 + 5 = 26, a title strip 10 + 20 + 10 = 40; an absent one takes 0
    // and the plot grows into it.
    const double x_space = show_x ? kAxisLabelPadding * 2 + kAxisLabelFontSize : 0;
    const double y_space = show_y ? kAxisLabelPadding * 2 + kAxisLabelFontSize : 0;
    const double title_space = has_title ? kTitleFontSize + kTitlePadding * 2 : 0;

    Rect& plot = layout.plot;
    plot.x = kQuadrantPadding + y_space;
    plot.y = kQuadrantPadding + (x_on_top ? x_space : 0) + title_space;
    plot.width = kQuadrantChartSize - kQuadrantPadding * 2 - y_space;
    // x_space is taken off the height wherever the axis stands, while only an axis on top pushes
    // plot.y down. With a title, both axes and points the plot starts at 31,45 and measures 464 by
    // 424; without points it starts at y = 71 instead.
    plot.height = kQuadrantChartSize - kQuadrantPadding * 2 - x_space - title_space;
    const double half_w = plot.width / 2, half_h = plot.height / 2;
    // Counter-clockwise from the top right, so that index q matches the chart's quadrants[q].
    layout.quadrants = {Rect{plot.x + half_w, plot.y, half_w, half_h},
                        Rect{plot.x, plot.y, half_w, half_h},
                        Rect{plot.x, plot.y + half_h, half_w, half_h},
                        Rect{plot.x + half_w, plot.y + half_h, half_w, half_h}};

    if (has_title)
        layout.texts.push_back({chart.title,
                                {kQuadrantChartSize / 2, kTitlePadding},
                                true,
                                true,
                                kTitleFontSize,
                                false});
    if (show_x) {
        // Both labels: each centred under its half; one label: at the left end.
        const bool middle = !chart.x_right.empty();
        double y = x_on_top ? kQuadrantPadding + title_space : plot.bottom() + kQuadrantPadding;
        layout.texts.push_back({chart.x_left,
                                {plot.x + (middle ? half_w / 2 : 0), y},
                                middle,
                                true,
                                kAxisLabelFontSize,
                                false});
        if (middle)
            layout.texts.push_back({chart.x_right,
                                    {plot.x + half_w + half_w / 2, y},
                                    true,
                                    true,
                                    kAxisLabelFontSize,
                                    false});
    }
    if (show_y) {
        const bool middle = !chart.y_top.empty();
        double x = kQuadrantPadding;
        // The text is turned to read upwards, so a single label starts at the plot's lower end.
        // With two, each is centred on its half, the bottom one at plot.bottom() - half_h / 2.
        layout.texts.push_back({chart.y_bottom,
                                {x, plot.bottom() - (middle ? half_h / 2 : 0)},
                                middle,
                                true,
                                kAxisLabelFontSize,
                                true});
        if (middle)
            layout.texts.push_back(
                {chart.y_top, {x, plot.y + half_h / 2}, true, true, kAxisLabelFontSize, true});
    }
    for (int q = 0; q < 4; ++q) {
        if (chart.quadrants[q].empty())
            continue;
        const Rect& r = layout.quadrants[q];
        // Without points a label sits in the middle of its quadrant; with points it moves to 5
        // below the top edge. The trailing q marks the entry as that quadrant's label.
        if (chart.points.empty())
            layout.texts.push_back(
                {chart.quadrants[q], r.center(), true, false, kQuadrantLabelFontSize, false, q});
        else
            layout.texts.push_back({chart.quadrants[q],
                                    {r.center().x, r.y + kQuadrantTextTopPadding},
                                    true,
                                    true,
                                    kQuadrantLabelFontSize,
                                    false,
                                    q});
    }
    for (const QuadrantPoint& p : chart.points) {
        // Chart y grows upwards and drawing y downwards, hence 1 - p.y: in a plot at 31,45 of 464
        // by 424, the point 0.3, 0.6 lands at 170.2, 214.6 and its label's top 5 lower.
        Point c{plot.x + p.x * plot.width, plot.y + (1 - p.y) * plot.height};
        layout.points.push_back(c);
        layout.texts.push_back(
            {p.label, {c.x, c.y + kPointTextPadding}, true, true, kPointLabelFontSize, false});
    }
    return layout;
}

// The layout holds its own copy of each text, so the chart is not needed here.
std::string dump_quadrant_layout(const QuadrantChart&, const QuadrantLayout& layout) {
    auto n = [](double v) { return SvgWriter::number(v); };
    auto rect = [&](const Rect& r) {
        return n(r.x) + "," + n(r.y) + " " + n(r.width) + "x" + n(r.height);
    };
    std::string out = "quadrant " + n(layout.size.width) + "x" + n(layout.size.height) + " plot " +
                      rect(layout.plot) + "\n";
    for (const QuadrantText& t : layout.texts)
        out += std::string("text \"") + t.text + "\" at " + n(t.at.x) + "," + n(t.at.y) +
               (t.centred ? " centred" : " left") + (t.top ? " top" : " middle") + " size " +
               n(t.size) + (t.rotated ? " rotated" : "") + "\n";
    for (Point p : layout.points)
        out += "point " + n(p.x) + "," + n(p.y) + "\n";
    return out;
}

} // namespace mermaid
