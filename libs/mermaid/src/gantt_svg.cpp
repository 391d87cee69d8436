/*
 * Draws a laid-out Gantt chart as SVG and ties the steps from source text to image together.
 * render_gantt parses the body, fills in a missing title, chooses a width, has the layout computed
 * and passes both diagram and layout to write_gantt_svg. The writer takes positions from the
 * layout, and colours from the theme and each task's tags. SVG paints later elements over earlier
 * ones, so the order of the drawing steps decides what covers what.
 */
#include "gantt_diagram.h"

#include "diagram_context.h"
#include "svg_writer.h"

#include <cmath>

namespace mermaid {

namespace {

constexpr double kDefaultWidth = 1200;

// Splits 0xRRGGBB into channels from 0 to 255, so 0x8a90dd gives 138, 144, 221. The red part is
// not masked, so v must fit in 24 bits.
Rgba rgb(unsigned v, double a = 1) {
    return {double(v >> 16), double((v >> 8) & 0xff), double(v & 0xff), a};
}

struct BarStyle {
    Rgba fill, stroke, text;
};

// The bar colours of the default and dark themes by tag.
BarStyle bar_style(const GanttTask& t, bool dark) {
    const Rgba lightgrey = rgb(0xd3d3d3), grey = rgb(0x808080);
    const Rgba crit_stroke = dark ? rgb(0xE83737) : rgb(0xff8888);
    const Rgba active_fill = dark ? rgb(0x81B1DB) : rgb(0xbfc7ff);
    const Rgba plain_stroke = dark ? rgb(0xffffff) : rgb(0x534fbc);
    const Rgba dark_text = dark ? rgb(0x2c2c2c) : rgb(0);
    // The order of the tests sets the precedence: combinations with crit come before crit alone,
    // and done beats active when a task has both.
    if (t.crit && t.done)
        return {lightgrey, crit_stroke, dark_text};
    if (t.crit && t.active)
        return {active_fill, crit_stroke, dark_text};
    if (t.crit)
        return {dark ? rgb(0xE83737) : rgb(0xff0000), crit_stroke,
                dark ? adjust_hsl(rgb(0xff0000), 28.57, -82.64, 36.27) : rgb(0xffffff)};
    if (t.done)
        return {lightgrey, grey, dark_text};
    if (t.active)
        return {active_fill, plain_stroke, dark_text};
    return {dark ? adjust_hsl(rgb(0xff0000), 180, -98.41, -14.65) : rgb(0x8a90dd), plain_stroke,
            dark ? adjust_hsl(rgb(0xff0000), 28.57, -82.64, 36.27) : rgb(0xffffff)};
}

} // namespace

std::string write_gantt_svg(const GanttDiagram& diagram, const GanttLayout& layout,
                            const Palette& palette) {
    const bool dark = palette.dark;
    SvgWriter svg(layout.bounds, palette.font_family);
    const Rgba exclude = dark ? adjust_hsl(rgb(0xff0000), 52.94, -71.19, -1.57) : rgb(0xeeeeee);
    for (const Rect& r : layout.excluded)
        svg.rect(r, Paint{exclude, std::nullopt, 1, {}});
    // Grid lines take the text colour of the page outside the diagram, black, in both themes.
    const Rgba tick = rgb(0x000000, 0.8);
    const FontStyle tick_font{10, false, false};
    for (const auto& [x, text] : layout.ticks) {
        // Puts the line in the middle of a pixel column so that a stroke one unit wide stays
        // sharp: x = 100.3 becomes 100.5.
        double px = std::floor(x) + 0.5;
        svg.line({px, layout.grid_top}, {px, layout.grid_bottom}, Paint{std::nullopt, tick, 1, {}});
        svg.text(text, {px, layout.grid_bottom + 3 + 10}, TextAnchor::Middle, tick_font,
                 palette.text);
    }
    // Row backgrounds by section, four styles in turn, faint, over the excluded days and the
    // grid.
    const Rgba row_fill[4] = {
        dark ? adjust_hsl(rgb(0xff0000), 52.94, -71.19, 8.43) : rgb(0x6666ff, 0.49),
        dark ? rgb(0x333333) : rgb(0xffffff), dark ? rgb(0xEAE8D9) : rgb(0xfff400),
        dark ? rgb(0x333333) : rgb(0xffffff)};
    for (const auto& [rect, section] : layout.rows) {
        Rgba fill = row_fill[section % 4];
        // Multiplies any transparency the style already has: the first light style ends at 0.49 *
        // 0.2 = 0.098.
        fill.a *= 0.2;
        svg.rect(rect, Paint{fill, std::nullopt, 1, {}});
    }

    const FontStyle font{11, false, false};
    const Rgba outside = dark ? rgb(0xd3d3d3) : rgb(0);
    // Tasks and their placements are matched by index, so layout must have been computed from this
    // diagram with its tasks in the same order.
    for (std::size_t i = 0; i < layout.tasks.size(); ++i) {
        const GanttTask& t = diagram.tasks[i];
        const PlacedGanttTask& p = layout.tasks[i];
        BarStyle style = bar_style(t, dark);
        Paint paint{style.fill, style.stroke, 2, {}};
        if (t.milestone) {
            // The square turned by 45 degrees and shrunk to four fifths.
            Point c = p.bar.center();
            // Half the diagonal of the shrunk square: a bar 20 wide gives 10 * 0.8 * 1.414 = 11.3.
            // Only the width is used, so the height has no effect on a milestone.
            double r = p.bar.width / 2 * 0.8 * std::sqrt(2.0);
            svg.polygon({{c.x, c.y - r}, {c.x + r, c.y}, {c.x, c.y + r}, {c.x - r, c.y}}, paint);
        } else {
            svg.rect(p.bar, paint, 3);
        }
        FontStyle text_font = font;
        text_font.italic = t.milestone;
        using A = PlacedGanttTask::Anchor;
        // Text beside a bar is anchored at the end nearest to it and so runs away from it. It also
        // takes the page's text colour, since the bar's own is chosen to contrast with the fill.
        bool inside = p.placement == A::Inside;
        svg.text(decode_entities(t.text), p.text_anchor,
                 inside                    ? TextAnchor::Middle
                 : p.placement == A::Right ? TextAnchor::Start
                                           : TextAnchor::End,
                 text_font, inside ? style.text : outside);
    }
    const Rgba section_text = dark ? rgb(0xF9FFFE) : palette.text;
    for (const auto& [at, label] : layout.section_titles)
        svg.label(label, {at.x + label.width / 2, at.y}, section_text);
    if (diagram.title && !diagram.title->empty())
        svg.text(decode_entities(*diagram.title), {layout.width / 2, 25}, TextAnchor::Middle,
                 FontStyle{18, false, false}, dark ? rgb(0xF9FFFE) : palette.title);
    return svg.finish();
}

Result render_gantt(const DiagramContext& context) {
    auto parsed = parse_gantt(context.preamble.body, context.preamble.keyword_offset);
    if (auto* error = std::get_if<ParseError>(&parsed))
        return to_error(*error);
    GanttDiagram& diagram = std::get<GanttDiagram>(parsed);
    // A title line in the chart wins over the preamble's title, even an empty one, which then
    // draws nothing.
    if (!diagram.title && context.preamble.title)
        diagram.title = context.preamble.title;
    // Checked before the layout is computed, so layout_gantt is called with at least one task.
    if (diagram.tasks.empty())
        return Error{"The Gantt chart has no tasks", context.preamble.keyword_line, 1};
    double width = kDefaultWidth;
    // A width outside 200 to 10000 is ignored, not clamped: 150 gives the default of 1200.
    if (auto w = context.preamble.config.number("gantt.useWidth"); w && *w >= 200 && *w <= 10000)
        width = *w;
    return write_gantt_svg(diagram, layout_gantt(diagram, width), context.palette);
}

} // namespace mermaid
