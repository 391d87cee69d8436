#include "pie_diagram.h"

#include "svg_writer.h"
#include "text_measure.h"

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
constexpr double kLabelRadiusFactor = 0.75;

} // namespace

PieLayout layout_pie(const PieChart& chart) {
    PieLayout layout;
    layout.center = {kHeight / 2, kHeight / 2};
    layout.radius = kHeight / 2 - kMargin;
    double sum = 0;
    for (const PieSlice& slice : chart.slices)
        sum += slice.value;
    double angle = 0;
    for (std::size_t i = 0; i < chart.slices.size() && sum > 0; ++i) {
        double value = chart.slices[i].value;
        if (value <= 0)
            continue;
        PlacedSlice placed;
        placed.slice = i;
        placed.start_angle = angle;
        angle += value / sum * 2 * std::numbers::pi;
        placed.end_angle = angle;
        char percent[32];
        std::snprintf(percent, sizeof percent, "%.0f%%", value / sum * 100);
        placed.percent = percent;
        double mid = (placed.start_angle + placed.end_angle) / 2;
        double r = layout.radius * kLabelRadiusFactor;
        placed.label_center = {layout.center.x + r * std::sin(mid),
                               layout.center.y - r * std::cos(mid)};
        layout.slices.push_back(std::move(placed));
    }

    const FontStyle legend_font{17, false, false};
    const double step = kLegendSwatch + kLegendSpacing;
    const double offset = step * double(chart.slices.size()) / 2;
    double widest = 0;
    double top = 0, bottom = kHeight;
    for (std::size_t i = 0; i < chart.slices.size(); ++i) {
        PlacedLegendItem item;
        item.slice = i;
        item.swatch = {layout.center.x + 12 * kLegendSwatch,
                       layout.center.y + double(i) * step - offset, kLegendSwatch, kLegendSwatch};
        item.text = decode_entities(chart.slices[i].label);
        if (chart.show_data) {
            std::ostringstream value;
            value << chart.slices[i].value;
            item.text += " [" + value.str() + "]";
        }
        item.baseline = {item.swatch.x + step, item.swatch.y + kLegendSwatch - kLegendSpacing};
        widest = std::max(widest, text_width(item.text, legend_font));
        top = std::min(top, item.swatch.y - kLegendSpacing);
        bottom = std::max(bottom, item.swatch.bottom() + kLegendSpacing);
        layout.legend.push_back(std::move(item));
    }
    if (chart.title && !chart.title->empty())
        layout.title_baseline = Point{layout.center.x, layout.center.y - (kHeight - 50) / 2};
    double width = kHeight + kMargin + kLegendSwatch + kLegendSpacing + widest;
    if (layout.title_baseline) {
        double title = text_width(*chart.title, FontStyle{25, false, false});
        width = std::max(width, layout.center.x + title / 2 + kMargin / 2);
    }
    layout.bounds = {0, top, width, bottom - top};
    return layout;
}

std::string dump_pie_layout(const PieChart& chart, const PieLayout& layout) {
    std::ostringstream out;
    auto n = [](double v) { return SvgWriter::number(v); };
    out << "pie center " << n(layout.center.x) << ',' << n(layout.center.y) << " r "
        << n(layout.radius) << " bounds " << n(layout.bounds.x) << ',' << n(layout.bounds.y) << ' '
        << n(layout.bounds.width) << 'x' << n(layout.bounds.height) << '\n';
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
