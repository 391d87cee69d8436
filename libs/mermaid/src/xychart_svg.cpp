/*
 * Turns the source text of an XY chart into an SVG document: it parses, lays out and then writes
 * shapes in a single pass. A parse error leaves early as an error result, before the writer
 * exists. Positions come from the layout, while the code here adds colours, stroke widths and text
 * baselines. Bars, lines and legend entries look up their colour by series index in one shared
 * list, so a series looks the same in the plot and in the legend. What is written later covers
 * what came before: background, title, plot, axes, legend.
 */
#include "xychart_layout.h"
#include "xychart_parser.h"

#include "diagram_context.h"
#include "svg_writer.h"

namespace mermaid {

namespace {

constexpr double kAxisLineWidth = 2;
constexpr double kTickWidth = 2;
constexpr double kLineWidth = 2;

// Series colours in order, as the reference's default and dark themes list them.
constexpr const char* kDefaultSeriesColors =
    "#ECECFF,#8493A6,#FFC3A0,#DCDDE1,#B8E994,#D1A36F,#C3CDE6,#FFB6C1,#496078,#F8F3E3";
constexpr const char* kDarkSeriesColors =
    "#3498db,#2ecc71,#e74c3c,#f1c40f,#bdc3c7,#ffffff,#34495e,#9b59b6,#1abc9c,#e67e22";

// A configured list replaces the theme's list as a whole. Entries that do not parse are dropped,
// so later colours move up one place. The result has at least one colour, which the modulo in
// render_xychart relies on.
std::vector<Rgba> series_colors(const DiagramContext& context) {
    std::string list = context.palette.dark ? kDarkSeriesColors : kDefaultSeriesColors;
    if (auto own = context.preamble.config.text("themeVariables.xyChart.plotColorPalette"))
        list = *own;
    std::vector<Rgba> colors;
    std::size_t pos = 0;
    // The `<=` goes with the step past each comma. For "a,b" the items start at 0 and 2, then pos
    // becomes 4 and the loop ends. A trailing comma gives one empty last item.
    while (pos <= list.size()) {
        std::size_t comma = list.find(',', pos);
        if (comma == std::string::npos)
            comma = list.size();
        std::string item = list.substr(pos, comma - pos);
        while (!item.empty() && item.front() == ' ')
            item.erase(0, 1);
        while (!item.empty() && item.back() == ' ')
            item.pop_back();
        if (auto color = parse_color(item))
            colors.push_back(*color);
        pos = comma + 1;
    }
    if (colors.empty())
        colors.push_back(context.palette.line);
    return colors;
}

// Text is placed by its baseline, not its middle. With ascent 12 and descent 4 the baseline lands
// 4 below the middle, so the glyph box reaches 8 up and 8 down.
double centred_baseline(double middle, const FontStyle& style) {
    return middle + (font_ascent(style) - font_descent(style)) / 2;
}

// `axis.line` is a y for a horizontal axis and an x for a vertical one; tick positions run along
// the other direction.
void draw_axis(SvgWriter& svg, const XyAxisLayout& axis, const Rect& plot, const Rgba& color) {
    const FontStyle label{kXyLabelFontSize, false, false};
    const FontStyle title{kXyAxisTitleFontSize, false, false};
    Paint line{std::nullopt, color, kAxisLineWidth, {}};
    Paint tick{std::nullopt, color, kTickWidth, {}};
    // Ticks and labels point away from the plot: down or up, left or right.
    const double out = axis.at_start ? -1 : 1;
    if (axis.horizontal) {
        svg.line({plot.x, axis.line}, {plot.right(), axis.line}, line);
        // Ticks start at the centre of the axis stroke, so half its width is added to keep the
        // full tick length visible beyond it.
        double tick_end = axis.line + out * (kAxisLineWidth / 2 + kXyTickLength);
        for (const XyTick& t : axis.ticks) {
            svg.line({t.position, axis.line}, {t.position, tick_end}, tick);
            double middle = tick_end + out * (kXyLabelPadding + font_height(label) / 2);
            svg.text(t.label, {t.position, centred_baseline(middle, label)}, TextAnchor::Middle,
                     label, color);
        }
        if (!axis.title.empty())
            svg.text(axis.title,
                     {axis.title_center.x, centred_baseline(axis.title_center.y, title)},
                     TextAnchor::Middle, title, color);
        return;
    }
    svg.line({axis.line, plot.y}, {axis.line, plot.bottom()}, line);
    double tick_end = axis.line + out * (kAxisLineWidth / 2 + kXyTickLength);
    for (const XyTick& t : axis.ticks) {
        svg.line({axis.line, t.position}, {tick_end, t.position}, tick);
        // The anchor follows the side, so that long labels grow away from the plot instead of into
        // it.
        svg.text(t.label, {tick_end + out * kXyLabelPadding, centred_baseline(t.position, label)},
                 axis.at_start ? TextAnchor::End : TextAnchor::Start, label, color);
    }
    if (!axis.title.empty()) {
        // The title is placed as if it were horizontal and then turned about its own centre, so
        // the same baseline sum serves both directions.
        svg.begin_rotated_group(-90, axis.title_center);
        svg.text(axis.title, {axis.title_center.x, centred_baseline(axis.title_center.y, title)},
                 TextAnchor::Middle, title, color);
        svg.end_group();
    }
}

} // namespace

Result render_xychart(const DiagramContext& context) {
    auto parsed = parse_xychart(context.preamble.body, context.preamble.keyword_offset);
    if (auto* error = std::get_if<ParseError>(&parsed))
        return to_error(*error);
    XyChart& chart = std::get<XyChart>(parsed);
    // A title in the chart body wins over the preamble's. This has to be settled before the
    // layout, which is computed from the chart.
    if (chart.title.empty() && context.preamble.title)
        chart.title = *context.preamble.title;
    const XyChartLayout layout =
        layout_xychart(chart, context.preamble.config.flag("xyChart.showLegend").value_or(true));
    const Palette& palette = context.palette;
    const std::vector<Rgba> colors = series_colors(context);
    // Colours repeat when the series outnumber them: with ten colours, series 10 takes colour 0
    // again.
    auto series_color = [&](std::size_t series) { return colors[series % colors.size()]; };
    // Text and axes in the primary text colour: the primary colour's inverse unless given.
    Rgba text = invert(palette.primary);
    if (auto given = context.preamble.config.text("themeVariables.primaryTextColor"))
        if (auto color = parse_color(*given))
            text = *color;

    SvgWriter svg({0, 0, layout.size.width, layout.size.height}, palette.font_family);
    svg.rect({0, 0, layout.size.width, layout.size.height},
             Paint{palette.background, std::nullopt, 0, {}});
    if (!chart.title.empty()) {
        const FontStyle title{kXyTitleFontSize, false, false};
        svg.text(chart.title,
                 {layout.title_center.x, centred_baseline(layout.title_center.y, title)},
                 TextAnchor::Middle, title, text);
    }
    svg.begin_group("plot");
    for (const XyBar& bar : layout.bars)
        svg.rect(bar.box, Paint{series_color(bar.series), std::nullopt, 0, {}});
    for (const XyLine& line : layout.lines) {
        // A path needs a first point to move to, and front() on an empty vector is undefined.
        if (line.points.empty())
            continue;
        PathData d;
        d.move_to(line.points.front());
        for (std::size_t i = 1; i < line.points.size(); ++i)
            d.line_to(line.points[i]);
        svg.path(d.str(), Paint{std::nullopt, series_color(line.series), kLineWidth, {}});
    }
    svg.end_group();
    svg.begin_group("axes");
    draw_axis(svg, layout.category_axis, layout.plot, text);
    draw_axis(svg, layout.value_axis, layout.plot, text);
    svg.end_group();
    if (!layout.legend.empty()) {
        svg.begin_group("legend");
        const FontStyle legend_style{kXyLegendFontSize, false, false};
        for (const XyLegendItem& item : layout.legend) {
            const Rgba color = series_color(item.series);
            const Rect& m = item.marker;
            // A marker without height stands for a line series and is stroked as a short sample;
            // others are filled boxes.
            if (m.height > 0)
                svg.rect(m, Paint{color, std::nullopt, 0, {}});
            else
                svg.line({m.x, m.y}, {m.right(), m.y}, Paint{std::nullopt, color, kLineWidth, {}});
            svg.text(chart.series[item.series].name,
                     {item.text.x, centred_baseline(item.text.y, legend_style)}, TextAnchor::Start,
                     legend_style, text);
        }
        svg.end_group();
    }
    return svg.finish();
}

} // namespace mermaid
