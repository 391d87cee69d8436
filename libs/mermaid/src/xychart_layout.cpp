/*
 * Turns a parsed chart into fixed positions on a page of constant size: the plot, axis ticks,
 * bars, line points and legend entries. Ticks and their labels are worked out first, since label
 * widths decide how much room the axes take; what remains becomes the plot, and only then can
 * categories and values be mapped to coordinates. The lambdas that do this mapping read the plot
 * and the end paddings, so those need their final values before any mapping call. Upright and
 * horizontal charts go through the same steps with the two axes swapped.
 */
#include "xychart_layout.h"

#include "svg_writer.h"
#include "text_measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mermaid {

namespace {

constexpr double kTitlePadding = 10;
constexpr double kAxisTitlePadding = 5;
constexpr double kAxisLineWidth = 2;
// An axis pads its ends by half its outermost label, at most a fifth of its length.
constexpr double kMaxOuterShare = 0.2;
constexpr double kLegendPadding = 10;
// Bars take this share of a category's slot, less 5 % between neighbours.
constexpr double kBarToSlot = 0.7;
constexpr double kBarGap = 0.05;

// Step between ticks, in one of two encodings told apart by sign. A positive result is the step
// itself; a negative one is minus the number of ticks per unit, used for steps below 1. The caller
// must have ensured stop > start, or the logarithm has no finite value.
double tick_increment(double start, double stop, int count) {
    double step = (stop - start) / std::max(count, 1);
    double power = std::floor(std::log10(step));
    double error = step / std::pow(10, power);
    // The cut points are the geometric means of neighbouring factors, so the raw step goes to the
    // nearest one by ratio. For 0 to 4500 and 10 ticks the step is 450, power 2, error 4.5, which
    // lies between sqrt(10) and sqrt(50) and gives 5 * 100 = 500.
    double factor = error >= std::sqrt(50.0)   ? 10
                    : error >= std::sqrt(10.0) ? 5
                    : error >= std::sqrt(2.0)  ? 2
                                               : 1;
    // For 0 to 1 and 10 ticks the step is 0.1, so this gives -10 and the ticks become i / 10.
    // Dividing whole numbers gives 0.3 where 3 * 0.1 would give 0.30000000000000004.
    return power >= 0 ? factor * std::pow(10, power) : -std::pow(10, -power) / factor;
}

// The value range of the chart: the y axis's own, or the data's.
std::pair<double, double> value_range(const XyChart& chart) {
    double lo = INFINITY, hi = -INFINITY;
    for (const XySeries& s : chart.series)
        for (double v : s.values) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    // Still infinite when no series holds a value, so an empty chart gets the range 0 to 1.
    if (!std::isfinite(lo))
        lo = 0, hi = 1;
    // Each given limit replaces the data's on its own side. The minimum may exceed the maximum,
    // which turns the axis round.
    lo = chart.y.min.value_or(lo);
    hi = chart.y.max.value_or(hi);
    // A flat range such as 5 to 5 becomes 5 to 6, because value_position divides by its length.
    if (hi == lo)
        hi = lo + 1;
    return {lo, hi};
}

std::size_t point_count(const XyChart& chart) {
    std::size_t n = 0;
    for (const XySeries& s : chart.series)
        n = std::max(n, s.values.size());
    return n;
}

} // namespace

// The ticks are whole multiples of the step that lie inside the range, so the ends are ticks only
// when they are multiples themselves. From 12 to 47 with count 10 the raw step 3.5 becomes 5 and
// the ticks run from 15 to 45. A reversed range is worked out in ascending order and turned round
// at the end.
std::vector<double> nice_ticks(double min, double max, int count) {
    std::vector<double> ticks;
    bool reverse = max < min;
    if (reverse)
        std::swap(min, max);
    // Written as a negation so that NaN ends up here too, along with a range of no length.
    if (!(max > min) || !std::isfinite(min) || !std::isfinite(max))
        return {min};
    double inc = tick_increment(min, max, count);
    // Finite ends can still be so far apart that their difference overflows; the two ends then
    // serve as ticks.
    if (!std::isfinite(inc) || inc == 0)
        return {min, max};
    if (inc > 0) {
        double i0 = std::ceil(min / inc), i1 = std::floor(max / inc);
        // The cap also guarantees an end: beyond 2^53 adding 1 to a double may leave it unchanged,
        // and the loop would never pass i1.
        for (double i = i0; i <= i1 && ticks.size() < 1000; ++i)
            ticks.push_back(i * inc);
    } else {
        // Here -inc is the number of ticks per unit, so the ends are multiplied by it and the
        // index divided.
        double i0 = std::ceil(min * -inc), i1 = std::floor(max * -inc);
        for (double i = i0; i <= i1 && ticks.size() < 1000; ++i)
            ticks.push_back(i / -inc);
    }
    // A small count can leave no multiple inside: 11 to 19 with count 1 gives a step of 10, and
    // neither 10 nor 20 is in range.
    if (ticks.empty())
        ticks = {min, max};
    if (reverse)
        std::reverse(ticks.begin(), ticks.end());
    return ticks;
}

std::string tick_label(double value) {
    char buffer[32];
    // Twelve significant digits hide rounding noise from the tick arithmetic, and the test for
    // zero turns -0, which ceil gives for -0.5, into a plain "0".
    std::snprintf(buffer, sizeof buffer, "%.12g", value == 0 ? 0.0 : value);
    return buffer;
}

XyChartLayout layout_xychart(const XyChart& chart, bool show_legend) {
    XyChartLayout layout;
    layout.size = {kXyChartWidth, kXyChartHeight};
    const FontStyle label_style{kXyLabelFontSize, false, false};
    const double label_height = font_height(label_style);
    const double title_space =
        chart.title.empty() ? 0 : font_height({kXyTitleFontSize, false, false}) + 2 * kTitlePadding;
    layout.title_center = {kXyChartWidth / 2, title_space / 2};

    // Categories: the x axis's own, or the points numbered along a numeric x axis.
    const std::size_t n = point_count(chart);
    std::vector<std::string> categories = chart.x.categories;
    // Without limits of its own a numeric axis runs from 1 to the number of points. With one point
    // or none both ends are 1, a case numeric_position handles by using the middle.
    double x_min = chart.x.min.value_or(1),
           x_max = chart.x.max.value_or(double(std::max<std::size_t>(n, 1)));
    const bool band = chart.x.is_band();
    // Plain locals rather than a structured binding: lambdas below capture them.
    const auto value_bounds = value_range(chart);
    const double v_min = value_bounds.first, v_max = value_bounds.second;
    std::vector<double> value_ticks = nice_ticks(v_min, v_max, 10);
    std::vector<double> category_ticks =
        band ? std::vector<double>{} : nice_ticks(x_min, x_max, 10);

    auto widest = [&](const std::vector<std::string>& labels) {
        double w = 0;
        for (const std::string& l : labels)
            w = std::max(w, text_width(l, label_style));
        return w;
    };
    std::vector<std::string> value_labels, category_labels;
    for (double v : value_ticks)
        value_labels.push_back(tick_label(v));
    if (band)
        category_labels = categories;
    else
        for (double v : category_ticks)
            category_labels.push_back(tick_label(v));

    const double axis_title_space =
        font_height({kXyAxisTitleFontSize, false, false}) + 2 * kAxisTitlePadding;
    // Room across an axis, from the plot's edge outwards: line, tick, padded labels and, if there
    // is one, the padded title. Labels stay level on both axes, so their height counts here and
    // their greatest width in vertical_axis_width.
    auto horizontal_axis_height = [&](const std::string& title) {
        return label_height + 2 * kXyLabelPadding + kXyTickLength + kAxisLineWidth +
               (title.empty() ? 0 : axis_title_space);
    };
    auto vertical_axis_width = [&](const std::vector<std::string>& labels,
                                   const std::string& title) {
        return widest(labels) + 2 * kXyLabelPadding + kXyTickLength + kAxisLineWidth +
               (title.empty() ? 0 : axis_title_space);
    };

    Rect& plot = layout.plot;
    XyAxisLayout& cat = layout.category_axis;
    XyAxisLayout& val = layout.value_axis;
    cat.title = chart.x.title;
    val.title = chart.y.title;
    // Named series are listed right of the plot, when the list fits.
    const double marker = kXyLegendFontSize * 0.75, marker_gap = kXyLegendFontSize * 0.35,
                 row_gap = kXyLegendFontSize * 0.5;
    std::vector<std::size_t> named;
    double widest_name = 0;
    if (show_legend)
        for (std::size_t s = 0; s < chart.series.size(); ++s)
            if (!chart.series[s].name.empty()) {
                named.push_back(s);
                widest_name = std::max(widest_name, text_width(chart.series[s].name,
                                                               {kXyLegendFontSize, false, false}));
            }
    const double legend_width =
        named.empty() ? 0 : 2 * kLegendPadding + marker + marker_gap + widest_name;
    // The test for an empty list also keeps size() - 1 from wrapping round. Three names take 20 +
    // 3 * 14 + 2 * 7 = 76.
    const double legend_height = named.empty() ? 0
                                               : 2 * kLegendPadding +
                                                     double(named.size()) * kXyLegendFontSize +
                                                     double(named.size() - 1) * row_gap;

    // The plot fills what the title, the axes and the legend leave, to the right edge; each
    // axis keeps its outermost labels inside by padding its ends.
    double cat_outer = 0, val_outer = 0;
    double legend_room = 0;
    // The legend is all or nothing. If it is too wide or too tall, legend_room stays 0, the plot
    // keeps the full width and no entries are made further down.
    auto fit_legend = [&](double left, double height) {
        if (!named.empty() && legend_width <= kXyChartWidth - left && legend_height <= height)
            legend_room = legend_width;
        return legend_room;
    };
    if (!chart.horizontal) {
        double left = vertical_axis_width(value_labels, val.title);
        double bottom = horizontal_axis_height(cat.title);
        double height = kXyChartHeight - title_space - bottom;
        plot = {left, title_space, kXyChartWidth - left - fit_legend(left, height), height};
        // Half a label sticks out past the first and last tick when labels are centred on them.
        // The cap keeps very long names from using up the axis.
        cat_outer = std::min(widest(category_labels) / 2, kMaxOuterShare * plot.width);
        val_outer = std::min(label_height / 2, kMaxOuterShare * plot.height);
        cat.horizontal = true;
        cat.line = plot.bottom();
        val.horizontal = false;
        val.at_start = true;
        val.line = plot.x;
    } else {
        double left = vertical_axis_width(category_labels, cat.title);
        // A horizontal chart has its value axis between the title and the plot, so the plot starts
        // below both and reaches the bottom of the page.
        double top = horizontal_axis_height(val.title);
        double height = kXyChartHeight - title_space - top;
        plot = {left, title_space + top, kXyChartWidth - left - fit_legend(left, height), height};
        cat_outer = std::min(label_height / 2, kMaxOuterShare * plot.height);
        val_outer = std::min(widest(value_labels) / 2, kMaxOuterShare * plot.width);
        cat.horizontal = false;
        cat.at_start = true;
        cat.line = plot.x;
        val.horizontal = true;
        val.at_start = true;
        val.line = plot.y;
    }

    // Along the category axis: the span it covers and where each point sits.
    const double cat_from = chart.horizontal ? plot.y : plot.x;
    const double cat_span = chart.horizontal ? plot.height : plot.width;
    const std::size_t slots = band ? categories.size() : std::max<std::size_t>(n, 1);
    // On a numeric axis this counts ticks, not points, so bar widths there follow the tick
    // spacing. At least 1, as it is a divisor.
    const double tick_count =
        double(std::max<std::size_t>(band ? categories.size() : category_ticks.size(), 1));
    // With bars the ends are padded by at least seven tenths of half a tick's distance, in
    // whole pixels, so that the outermost bars fit.
    bool bars = false;
    for (const XySeries& series : chart.series)
        bars = bars || series.kind == XySeriesKind::Bar;
    if (bars) {
        // With a span of 600, padding 10 and 10 categories the distance is 58; 0.7 * 58 = 40.6
        // exceeds 20, so the padding grows to floor(20.3) = 20. Everything below must use the
        // enlarged value.
        double distance = (cat_span - 2 * cat_outer) / tick_count;
        if (kBarToSlot * distance > 2 * cat_outer)
            cat_outer = std::floor(kBarToSlot * distance / 2);
    }
    const double outer = cat_outer;
    // The first and last slot centres sit on the padded ends, so there is one gap fewer than
    // slots. A single slot has no gap and goes to the middle.
    const double slot = slots > 1 ? (cat_span - 2 * outer) / double(slots - 1) : 0;
    auto slot_center = [&](std::size_t i) {
        return slots > 1 ? cat_from + outer + slot * double(i) : cat_from + cat_span / 2;
    };
    auto numeric_position = [&](double v) {
        double share = x_max == x_min ? 0.5 : (v - x_min) / (x_max - x_min);
        return cat_from + outer + share * (cat_span - 2 * outer);
    };
    auto point_position = [&](std::size_t i) {
        if (band)
            return slot_center(i);
        // Points are spread evenly over the axis range: five points on 0 to 100 land at 0, 25, 50,
        // 75 and 100. The longest series sets the step, so a shorter one stops early instead of
        // stretching.
        double step = n > 1 ? (x_max - x_min) / double(n - 1) : 0;
        return numeric_position(x_min + step * double(i));
    };
    // Limiting the width to twice the padding keeps the outermost bars inside the plot. In the
    // example above it is min(40, 560 / 10) * 0.95 = 38.
    const double bar_width =
        std::min(2 * outer, (cat_span - 2 * outer) / tick_count) * (1 - kBarGap);
    if (band)
        for (std::size_t i = 0; i < categories.size(); ++i)
            cat.ticks.push_back({slot_center(i), categories[i]});
    else
        for (double v : category_ticks)
            cat.ticks.push_back({numeric_position(v), tick_label(v)});

    // Along the value axis: up the page, or to the right when horizontal.
    auto value_position = [&](double v) {
        double share = (v - v_min) / (v_max - v_min);
        // Page y grows downwards, so on an upright chart larger values are subtracted from the
        // bottom edge.
        return chart.horizontal ? plot.x + val_outer + share * (plot.width - 2 * val_outer)
                                : plot.bottom() - val_outer - share * (plot.height - 2 * val_outer);
    };
    for (double v : value_ticks)
        val.ticks.push_back({value_position(v), tick_label(v)});

    // Axis titles sit beyond the labels.
    const double label_band = label_height + 2 * kXyLabelPadding + kXyTickLength + kAxisLineWidth;
    if (!chart.horizontal) {
        cat.title_center = {plot.center().x, plot.bottom() + label_band + axis_title_space / 2};
        val.title_center = {axis_title_space / 2, plot.center().y};
    } else {
        val.title_center = {plot.center().x, plot.y - label_band - axis_title_space / 2};
        cat.title_center = {axis_title_space / 2, plot.center().y};
    }

    if (legend_room > 0) {
        const double x = plot.right() + kLegendPadding;
        // Centres the list beside the plot. With a plot 400 high and a list of 76 the first row
        // starts 162 + 10 below the plot's top.
        const double top =
            plot.y + std::max((plot.height - legend_height) / 2, 0.0) + kLegendPadding;
        for (std::size_t k = 0; k < named.size(); ++k) {
            const double y = top + double(k) * (kXyLegendFontSize + row_gap);
            const bool bar = chart.series[named[k]].kind == XySeriesKind::Bar;
            layout.legend.push_back(
                {named[k],
                 bar ? Rect{x, y, marker, marker} : Rect{x, y + marker / 2, marker, 0},
                 {x + marker + marker_gap, y + marker / 2}});
        }
    }

    for (std::size_t s = 0; s < chart.series.size(); ++s) {
        const XySeries& series = chart.series[s];
        // Values beyond the last category have no slot and are dropped.
        const std::size_t count = std::min(series.values.size(), band ? slots : n);
        if (series.kind == XySeriesKind::Bar) {
            for (std::size_t i = 0; i < count; ++i) {
                double c = point_position(i);
                // A value outside a given y range would put the bar's end beyond the plot, so it
                // is held at the edge.
                double v =
                    std::clamp(value_position(series.values[i]), chart.horizontal ? plot.x : plot.y,
                               chart.horizontal ? plot.right() : plot.bottom());
                // Bars grow from the plot's edge rather than from zero, so a value at the range's
                // minimum still gets a bar as long as the end padding. Bars of several series at
                // one point share the same centre and width.
                Rect box = chart.horizontal
                               ? Rect{plot.x, c - bar_width / 2, v - plot.x, bar_width}
                               : Rect{c - bar_width / 2, v, bar_width, plot.bottom() - v};
                layout.bars.push_back({box, s});
            }
        } else {
            XyLine line{{}, s};
            for (std::size_t i = 0; i < count; ++i) {
                // Unlike bars, line points are not held at the edge and can land outside the plot.
                double c = point_position(i), v = value_position(series.values[i]);
                line.points.push_back(chart.horizontal ? Point{v, c} : Point{c, v});
            }
            layout.lines.push_back(std::move(line));
        }
    }
    return layout;
}

// Plain text form of a layout, one item per line apart from the ticks, which follow their axis on
// a second line. Title centres, legend text positions and at_start are left out, so changes to
// them do not show here.
std::string dump_xychart_layout(const XyChart&, const XyChartLayout& layout) {
    auto n = [](double v) { return SvgWriter::number(v); };
    auto rect = [&](const Rect& r) {
        return n(r.x) + "," + n(r.y) + " " + n(r.width) + "x" + n(r.height);
    };
    std::string out = "xychart " + n(layout.size.width) + "x" + n(layout.size.height) + " plot " +
                      rect(layout.plot) + "\n";
    for (const XyAxisLayout* axis : {&layout.category_axis, &layout.value_axis}) {
        out += axis == &layout.category_axis ? "category axis" : "value axis";
        out += axis->horizontal ? " horizontal" : " vertical";
        out += " line " + n(axis->line) + " title \"" + axis->title + "\"\n  ticks";
        for (const XyTick& t : axis->ticks)
            out += " " + t.label + "@" + n(t.position);
        out += "\n";
    }
    for (const XyBar& bar : layout.bars)
        out += "bar " + std::to_string(bar.series) + " " + rect(bar.box) + "\n";
    for (const XyLegendItem& item : layout.legend)
        out += "legend " + std::to_string(item.series) + " marker " + rect(item.marker) + "\n";
    for (const XyLine& line : layout.lines) {
        out += "line " + std::to_string(line.series);
        for (Point p : line.points)
            out += " " + n(p.x) + "," + n(p.y);
        out += "\n";
    }
    return out;
}

} // namespace mermaid
