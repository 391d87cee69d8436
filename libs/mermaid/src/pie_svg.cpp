#include "pie_diagram.h"

#include "diagram_context.h"
#include "svg_writer.h"

#include <cmath>
#include <numbers>

namespace mermaid {

namespace {

constexpr double kSliceOpacity = 0.7;
constexpr double kStrokeWidth = 2;

Point on_circle(Point c, double r, double angle) {
    return {c.x + r * std::sin(angle), c.y - r * std::cos(angle)};
}

// A wedge from the centre; arcs longer than half a turn are split, so that no large-arc flag is
// needed.
std::string wedge(Point c, double r, double from, double to) {
    PathData d;
    d.move_to(c).line_to(on_circle(c, r, from));
    double mid = (from + to) / 2;
    d.arc_to(r, r, true, on_circle(c, r, mid)).arc_to(r, r, true, on_circle(c, r, to)).close();
    return d.str();
}

} // namespace

std::string write_pie_svg(const PieChart& chart, const PieLayout& layout, const Palette& palette) {
    SvgWriter svg(layout.bounds, palette.font_family);
    const Rgba black{0, 0, 0, 1};
    Rgba outline = black;
    svg.circle(layout.center, layout.radius + kStrokeWidth / 2,
               Paint{std::nullopt, outline, kStrokeWidth, {}});
    Rgba stroke = black;
    stroke.a = kSliceOpacity;
    for (const PlacedSlice& s : layout.slices) {
        Rgba fill = palette.pie[s.slice % palette.pie.size()];
        fill.a = kSliceOpacity;
        Paint paint{fill, stroke, kStrokeWidth, {}};
        if (s.end_angle - s.start_angle >= 2 * std::numbers::pi - 1e-9)
            svg.circle(layout.center, layout.radius, paint);
        else
            svg.path(wedge(layout.center, layout.radius, s.start_angle, s.end_angle), paint);
    }
    const FontStyle slice_font{17, false, false};
    const double middle = (font_ascent(slice_font) - font_descent(slice_font)) / 2;
    for (const PlacedSlice& s : layout.slices)
        svg.text(s.percent, {s.label_center.x, s.label_center.y + middle}, TextAnchor::Middle,
                 slice_font, palette.text);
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
    if (!chart.title && context.preamble.title)
        chart.title = context.preamble.title;
    if (auto show = context.preamble.config.flag("pie.showData"); show && *show)
        chart.show_data = true;
    return write_pie_svg(chart, layout_pie(chart), context.palette);
}

} // namespace mermaid
