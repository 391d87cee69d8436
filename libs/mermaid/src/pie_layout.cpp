/*
 * Turns a parsed chart into coordinates for the wedges, legend rows, title and bounds, and can
 * print them as text lines. Angles are settled first; then the legend texts are measured, because
 * their width and count decide how far the pie moves and how large the bounds get. Wedges and
 * legend rows refer to slices by index, so a layout only makes sense with the chart it was made
 * from.
 */
#include "pie_diagram.h"

#include "svg_writer.h"
#include "text_measure.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

namespace mermaid {

namespace {

// The chart's fixed frame: a 450 px square for the pie with a 40 px margin, the legend to its
// right.
constexpr double kHeight = 450;
constexpr double kMargin = 40;
constexpr double kLegendSwatch = 18;
constexpr double kLegendSpacing = 4;

} // namespace

PieLayout layout_pie(const PieChart& chart, const PieOptions& options) {
    PieLayout layout;
    layout.center = {kHeight / 2, kHeight / 2};
    layout.radius = kHeight / 2 - kMargin;
    layout.inner_radius = layout.radius * options.donut_hole;
    double sum = 0;
    for (const PieSlice& slice : chart.slices)
        sum += slice.value;
    // Slices under a hundredth of the whole get no wedge; the rest share the circle.
    auto drawn = [&](double value) { return sum > 0 && value / sum * 100 >= 1; };
    // Angles divide by drawn_sum, percentages by sum. For values 50, 49.5 and 0.5 the last gets no
    // wedge, so the first spans 50 / 99.5 of the circle yet still reads 50%. With a zero sum, or
    // more than 100 equal slices, nothing is drawn and the division by drawn_sum is not reached.
    double drawn_sum = 0;
    for (const PieSlice& slice : chart.slices)
        if (drawn(slice.value))
            drawn_sum += slice.value;
    double angle = 0;
    for (std::size_t i = 0; i < chart.slices.size(); ++i) {
        double value = chart.slices[i].value;
        if (!drawn(value))
            continue;
        PlacedSlice placed;
        placed.slice = i;
        placed.start_angle = angle;
        angle += value / drawn_sum * 2 * std::numbers::pi;
        placed.end_angle = angle;
        char percent[32];
        // Each share is rounded alone, so three equal slices read 33% each. As parsed values are
        // not negative, the share is at most 100 and fits the buffer.
        std::snprintf(percent, sizeof percent, "%.0f%%", value / sum * 100);
        placed.percent = percent;
        layout.slices.push_back(std::move(placed));
    }

    const FontStyle legend_font{17, false, false};
    const double step = kLegendSwatch + kLegendSpacing;
    const double count = double(chart.slices.size());
    double widest = 0;
    for (std::size_t i = 0; i < chart.slices.size(); ++i) {
        PlacedLegendItem item;
        item.slice = i;
        item.text = decode_entities(chart.slices[i].label);
        if (chart.show_data) {
            std::ostringstream value;
            value << chart.slices[i].value;
            item.text += " [" + value.str() + "]";
        }
        widest = std::max(widest, text_width(item.text, legend_font));
        layout.legend.push_back(std::move(item));
    }
    // The legend beside, above, below or over the pie; the title stays where it is.
    const Point frame{kHeight / 2, kHeight / 2};
    double width = kHeight + kMargin, height = kHeight;
    double legend_x = 0, legend_y = -step * count / 2; // of the first swatch, from the frame
    const double centred_x = -widest / 2 - step;
    switch (options.legend) {
    case PieLegendPosition::Right:
        width += step + widest;
        legend_x = 12 * kLegendSwatch;
        break;
    case PieLegendPosition::Left:
        width += step + widest;
        // The swatches start at x = 18 and the texts end at 40 + widest; moving the pie by widest
        // + 22 puts its left edge at 62 + widest, one step clear of them.
        legend_x = -layout.radius - step;
        layout.center.x += widest + step;
        break;
    case PieLegendPosition::Top:
        height += step * count;
        legend_x = centred_x;
        legend_y = -layout.radius;
        layout.center.y += step * count + step;
        break;
    case PieLegendPosition::Bottom:
        height += step * count;
        legend_x = centred_x;
        legend_y = layout.radius + step;
        break;
    case PieLegendPosition::Center:
        legend_x = centred_x;
        break;
    }
    double top = 0, bottom = height;
    for (std::size_t i = 0; i < layout.legend.size(); ++i) {
        PlacedLegendItem& item = layout.legend[i];
        item.swatch = {frame.x + legend_x, frame.y + legend_y + double(i) * step, kLegendSwatch,
                       kLegendSwatch};
        item.baseline = {item.swatch.x + step, item.swatch.y + kLegendSwatch - kLegendSpacing};
        // A long legend beside the pie can outgrow the 450 px frame both ways: 30 rows start at y
        // = -105 and end at 551, so the bounds run from -109 to 555.
        top = std::min(top, item.swatch.y - kLegendSpacing);
        bottom = std::max(bottom, item.swatch.bottom() + kLegendSpacing);
    }
    // Must follow the switch, since the legend position may have moved the centre.
    for (PlacedSlice& placed : layout.slices) {
        double mid = (placed.start_angle + placed.end_angle) / 2;
        double r = layout.radius * options.text_position;
        placed.label_center = {layout.center.x + r * std::sin(mid),
                               layout.center.y - r * std::cos(mid)};
    }
    double left = 0;
    if (chart.title && !chart.title->empty()) {
        layout.title_baseline = Point{frame.x, frame.y - (kHeight - 50) / 2};
        double title = text_width(*chart.title, FontStyle{25, false, false});
        // A title wider than the rest extends the bounds on both sides of the frame's middle: at
        // 600 px it reaches from -75 to 525.
        left = std::min(left, frame.x - title / 2);
        width = std::max(width, frame.x + title / 2);
    }
    layout.bounds = {left, top, width - left, bottom - top};
    return layout;
}

std::string dump_pie_layout(const PieChart& chart, const PieLayout& layout) {
    std::ostringstream out;
    auto n = [](double v) { return SvgWriter::number(v); };
    out << "pie center " << n(layout.center.x) << ',' << n(layout.center.y) << " r "
        << n(layout.radius) << " bounds " << n(layout.bounds.x) << ',' << n(layout.bounds.y) << ' '
        << n(layout.bounds.width) << 'x' << n(layout.bounds.height) << '\n';
    // The text comes from the chart; layout_pie sets a baseline only when that title is present
    // and not empty.
    if (layout.title_baseline)
        out << "title \"" << *chart.title << "\" at " << n(layout.title_baseline->x) << ','
            << n(layout.title_baseline->y) << '\n';
    for (const PlacedSlice& s : layout.slices)
        out << "slice \"" << chart.slices[s.slice].label << "\" " << n(s.start_angle) << ".."
            << n(s.end_angle) << ' ' << s.percent << " label " << n(s.label_center.x) << ','
            << n(s.label_center.y) << '\n';
    for (const PlacedLegendItem& item : layout.legend)
        out << "legend \"" << item.text << "\" swatch " << n(item.swatch.x) << ','
            << n(item.swatch.y) << '\n';
    return out.str();
}

} // namespace mermaid
