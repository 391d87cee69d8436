/*
 * Draws a radar chart as SVG: render_radar parses the body, takes the positions from layout_radar
 * and writes them out. Rings come first, then axes, curves, axis labels, legend and title, an
 * order that puts text over the filled shapes. Curves and legend entries are matched by index,
 * which gives a curve and its swatch the same colour. A parse error or a chart without axes
 * returns before anything is drawn.
 */
#include "radar_layout.h"
#include "radar_parser.h"

#include "diagram_context.h"
#include "svg_writer.h"

#include <cmath>

namespace mermaid {

namespace {

constexpr double kCurveTension = 0.17;
constexpr double kAxisLabelFontSize = 12;
constexpr double kLegendFontSize = 12;
constexpr double kTitleFontSize = 16;
constexpr double kLegendSwatch = 12;

// Text reaches from its ascent above the baseline to its descent below it, so its middle lies half
// their difference above the baseline. With an ascent of 10 and a descent of 2 the baseline goes 4
// below the middle, leaving 6 on either side.
double centred_baseline(double middle, const FontStyle& style) {
    return middle + (font_ascent(style) - font_descent(style)) / 2;
}

// The baseline of text hung from `top`, as browsers place a hanging baseline in fonts that
// do not give one: eight tenths of the ascent below.
double hanging_baseline(double top, const FontStyle& style) {
    return top + 0.8 * font_ascent(style);
}

} // namespace

Result render_radar(const DiagramContext& context) {
    auto parsed = parse_radar(context.preamble.body, context.preamble.keyword_offset);
    if (auto* error = std::get_if<ParseError>(&parsed))
        return to_error(*error);
    RadarDiagram& diagram = std::get<RadarDiagram>(parsed);
    if (diagram.title.empty() && context.preamble.title)
        diagram.title = *context.preamble.title;
    // A body without an axis line parses without an error, so the case is caught here and reported
    // at the diagram's keyword.
    if (diagram.axes.empty())
        return Error{"The radar chart has no axes", context.preamble.keyword_line, 1};
    const RadarLayout layout = layout_radar(diagram);
    const Palette& palette = context.palette;
    const Rgba graticule{222, 222, 222, 1};

    SvgWriter svg({0, 0, layout.size.width, layout.size.height}, palette.font_family);
    svg.begin_group("graticule");
    Rgba ring_fill = graticule;
    // Each ring also covers the ones inside it, so the tint deepens towards the centre: with five
    // rings the innermost area is painted five times and ends up about 0.83 opaque.
    ring_fill.a = 0.3;
    for (std::size_t t = 0; t < layout.ring_radii.size(); ++t) {
        Paint paint{ring_fill, graticule, 1, {}};
        // The layout gives ring corners only for the polygon graticule; circles need just the
        // radius.
        if (diagram.graticule == RadarGraticule::Circle)
            svg.circle(layout.center, layout.ring_radii[t], paint);
        else
            svg.polygon(layout.graticule[t], paint);
    }
    svg.end_group();

    svg.begin_group("axes");
    const FontStyle axis_style{kAxisLabelFontSize, false, false};
    for (std::size_t i = 0; i < diagram.axes.size(); ++i) {
        svg.line(layout.center, layout.axis_ends[i], Paint{std::nullopt, palette.line, 2, {}});
    }
    svg.end_group();

    svg.begin_group("curves");
    for (std::size_t c = 0; c < layout.curves.size(); ++c) {
        // The index wraps, so curves past the end of the scale start again at its first colour.
        // The legend has to use the same rule.
        Rgba stroke = palette.scale[c % palette.scale.size()];
        Rgba fill = stroke;
        // Half transparent, so the graticule and the curves drawn earlier show through.
        fill.a = 0.5;
        // Curves follow the graticule: smooth among circles, straight among polygons.
        if (diagram.graticule == RadarGraticule::Circle)
            svg.path(radar_curve_path(layout.curves[c], kCurveTension), Paint{fill, stroke, 2, {}});
        else
            svg.polygon(layout.curves[c], Paint{fill, stroke, 2, {}});
    }
    svg.end_group();

    svg.begin_group("axis-labels");
    for (std::size_t i = 0; i < diagram.axes.size(); ++i) {
        // Each label grows away from the centre: right of the axes on the right, hung below
        // the axes that point down, on its baseline above those that point up.
        const Point label = layout.axis_labels[i];
        const double dx = label.x - layout.center.x, dy = label.y - layout.center.y;
        // Dividing by the length leaves a pure direction, so the thresholds below do not depend on
        // the size of the chart.
        const double length = std::hypot(dx, dy);
        const double cos = length > 0 ? dx / length : 0, sin = length > 0 ? dy / length : 0;
        // The 0.01 margin absorbs rounding: the first axis points straight up, yet its computed
        // cosine is a tiny value and not exactly 0. With four axes the anchors are Middle, Start,
        // Middle and End, from the top clockwise.
        const TextAnchor anchor = cos > 0.01    ? TextAnchor::Start
                                  : cos < -0.01 ? TextAnchor::End
                                                : TextAnchor::Middle;
        const double baseline = sin > 0.01    ? hanging_baseline(label.y, axis_style)
                                : sin < -0.01 ? label.y
                                              : centred_baseline(label.y, axis_style);
        svg.text(diagram.axes[i].label, {label.x, baseline}, anchor, axis_style, palette.text);
    }
    svg.end_group();

    // The list is empty when the legend is switched off or there are no curves, and then no group
    // is written.
    if (!layout.legend.empty()) {
        svg.begin_group("legend");
        const FontStyle legend_style{kLegendFontSize, false, false};
        for (std::size_t c = 0; c < layout.legend.size(); ++c) {
            Rgba stroke = palette.scale[c % palette.scale.size()];
            Rgba fill = stroke;
            fill.a = 0.5;
            Point at = layout.legend[c];
            // The swatch is 12 wide and a gap of 4 follows, so the label starts 16 to the right of
            // the entry's corner.
            svg.rect({at.x, at.y, kLegendSwatch, kLegendSwatch}, Paint{fill, stroke, 1, {}});
            svg.text(diagram.curves[c].label,
                     {at.x + kLegendSwatch + 4, hanging_baseline(at.y, legend_style)},
                     TextAnchor::Start, legend_style, palette.text);
        }
        svg.end_group();
    }
    if (!diagram.title.empty()) {
        // Hangs from the very top of the picture, as the layout sets title_top.y to 0.
        const FontStyle title_style{kTitleFontSize, false, false};
        svg.text(diagram.title,
                 {layout.title_top.x, hanging_baseline(layout.title_top.y, title_style)},
                 TextAnchor::Middle, title_style, palette.title);
    }
    return svg.finish();
}

} // namespace mermaid
