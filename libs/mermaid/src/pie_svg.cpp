/*
 * Draws a laid-out pie as SVG and ties the steps from source to picture together. render_pie
 * parses the source, fills gaps in the chart from the preamble and its configuration, builds the
 * layout options, then passes chart and layout to write_pie_svg. There the order of calls is the
 * stacking order: rim, wedges, percentages, title, legend.
 */
#include "pie_diagram.h"

#include "diagram_context.h"
#include "svg_writer.h"

#include <cmath>
#include <numbers>

namespace mermaid {

namespace {

constexpr double kSliceOpacity = 0.7;
constexpr double kStrokeWidth = 2;

// Angles grow clockwise from the top because y grows downwards: a quarter turn gives (c.x + r,
// c.y).
Point on_circle(Point c, double r, double angle) {
    return {c.x + r * std::sin(angle), c.y - r * std::cos(angle)};
}

// A wedge from the centre, or from the rim of the hole; arcs are split at their middle, so that
// no large-arc flag is needed.
std::string wedge(Point c, double r, double hole, double from, double to) {
    PathData d;
    const double mid = (from + to) / 2;
    d.move_to(hole > 0 ? on_circle(c, hole, from) : c).line_to(on_circle(c, r, from));
    d.arc_to(r, r, true, on_circle(c, r, mid)).arc_to(r, r, true, on_circle(c, r, to));
    if (hole > 0) {
        // The rim of the hole is followed backwards, from `to` to `from`, hence the opposite arc
        // direction.
        d.line_to(on_circle(c, hole, to));
        d.arc_to(hole, hole, false, on_circle(c, hole, mid));
        d.arc_to(hole, hole, false, on_circle(c, hole, from));
    }
    d.close();
    return d.str();
}

} // namespace

std::string write_pie_svg(const PieChart& chart, const PieLayout& layout, const Palette& palette) {
    SvgWriter svg(layout.bounds, palette.font_family);
    const Rgba black{0, 0, 0, 1};
    Rgba outline = black;
    // Half a stroke further out: around a radius of 185 the line covers 185 to 187, so its inner
    // edge meets the wedges.
    svg.circle(layout.center, layout.radius + kStrokeWidth / 2,
               Paint{std::nullopt, outline, kStrokeWidth, {}});
    Rgba stroke = black;
    stroke.a = kSliceOpacity;
    for (const PlacedSlice& s : layout.slices) {
        // Colours go by the slice's index in the chart, not by its place among the wedges, so the
        // legend matches even when small slices were skipped.
        Rgba fill = palette.pie[s.slice % palette.pie.size()];
        fill.a = kSliceOpacity;
        Paint paint{fill, stroke, kStrokeWidth, {}};
        // A full turn without a hole is a plain circle; a wedge would show its edge from the
        // centre to the top as a line. The tolerance absorbs rounding in the angles.
        if (s.end_angle - s.start_angle >= 2 * std::numbers::pi - 1e-9 && layout.inner_radius <= 0)
            svg.circle(layout.center, layout.radius, paint);
        else
            svg.path(wedge(layout.center, layout.radius, layout.inner_radius, s.start_angle,
                           s.end_angle),
                     paint);
    }
    const FontStyle slice_font{17, false, false};
    // Percentages stand on the slices' centroids, as the reference writes them.
    for (const PlacedSlice& s : layout.slices)
        svg.text(s.percent, s.label_center, TextAnchor::Middle, slice_font, palette.text);
    Rgba strong = palette.dark ? Rgba{211, 211, 211, 1} : black;
    if (layout.title_baseline)
        svg.text(decode_entities(*chart.title), *layout.title_baseline, TextAnchor::Middle,
                 FontStyle{25, false, false}, strong);
    for (const PlacedLegendItem& item : layout.legend) {
        Rgba color = palette.pie[item.slice % palette.pie.size()];
        svg.rect(item.swatch, Paint{color, color, 1, {}});
        svg.text(item.text, item.baseline, TextAnchor::Start, FontStyle{17, false, false}, strong);
    }
    return svg.finish();
}

Result render_pie(const DiagramContext& context) {
    auto parsed = parse_pie(context.preamble.body, context.preamble.keyword_offset);
    if (auto* error = std::get_if<ParseError>(&parsed))
        return to_error(*error);
    PieChart& chart = std::get<PieChart>(parsed);
    // The diagram's own title wins, even an empty one.
    if (!chart.title && context.preamble.title)
        chart.title = context.preamble.title;
    if (auto show = context.preamble.config.flag("pie.showData"); show && *show)
        chart.show_data = true;
    const ConfigTree& config = context.preamble.config;
    PieOptions options;
    if (auto at = config.number("pie.textPosition"); at && *at >= 0 && *at <= 1)
        options.text_position = *at;
    // A value out of range is ignored, not clamped: 0.95 leaves the pie full.
    if (auto hole = config.number("pie.donutHole"); hole && *hole > 0 && *hole <= 0.9)
        options.donut_hole = *hole;
    if (auto where = config.text("pie.legendPosition")) {
        static const std::pair<const char*, PieLegendPosition> kPositions[] = {
            {"left", PieLegendPosition::Left},
            {"top", PieLegendPosition::Top},
            {"bottom", PieLegendPosition::Bottom},
            {"center", PieLegendPosition::Center}};
        // Any other text, "right" included, keeps the default, the right side.
        for (const auto& [name, position] : kPositions)
            if (*where == name)
                options.legend = position;
    }
    return write_pie_svg(chart, layout_pie(chart, options), context.palette);
}

} // namespace mermaid
