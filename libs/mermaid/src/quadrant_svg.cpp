/*
 * Turns the text of a quadrant chart into an SVG picture. render_quadrant parses the body, returns
 * early if that fails, lays the chart out, settles the chart's colours and then writes quadrants,
 * borders, points and labels, so later groups lie over earlier ones. Colours come from theme
 * variables where the config gives a readable one, and otherwise from the palette or a shade
 * worked out from it. Chart and layout are parallel: point i of one belongs to point i of the
 * other.
 */
#include "quadrant_layout.h"
#include "quadrant_parser.h"

#include "diagram_context.h"
#include "svg_writer.h"

namespace mermaid {

namespace {

constexpr double kPointRadius = 5;
constexpr double kInnerBorder = 1;
constexpr double kOuterBorder = 2;

// Adds the amount to red, green and blue and keeps the alpha. Channels stay within 0 to 255: 250
// shifted by 10 gives 255, and 3 shifted by -5 gives 0.
Rgba shifted(const Rgba& c, double amount) {
    auto channel = [amount](double v) { return std::clamp(v + amount, 0.0, 255.0); };
    return {channel(c.r), channel(c.g), channel(c.b), c.a};
}

// A variable that is absent and one whose text is not a colour both end in the fallback, so a bad
// theme value does not stop the drawing.
Rgba themed(const ConfigTree& config, const char* name, Rgba fallback) {
    if (auto text = config.text(std::string("themeVariables.") + name))
        if (auto color = parse_color(*text))
            return *color;
    return fallback;
}

void draw_text(SvgWriter& svg, const QuadrantText& t, const Rgba& color) {
    const FontStyle style{t.size, false, false};
    double ascent = font_ascent(style), descent = font_descent(style);
    // Text hung from its top has its baseline eight tenths of the ascent lower, as browsers
    // place a hanging baseline in fonts without one.
    double baseline = t.top ? t.at.y + 0.8 * ascent : t.at.y + (ascent - descent) / 2;
    TextAnchor anchor = t.centred ? TextAnchor::Middle : TextAnchor::Start;
    // The baseline is worked out as if the text were level; the group then turns the text and that
    // offset together about t.at.
    if (t.rotated) {
        svg.begin_rotated_group(-90, t.at);
        svg.text(t.text, {t.at.x, baseline}, anchor, style, color);
        svg.end_group();
    } else {
        svg.text(t.text, {t.at.x, baseline}, anchor, style, color);
    }
}

} // namespace

Result render_quadrant(const DiagramContext& context) {
    auto parsed = parse_quadrant(context.preamble.body, context.preamble.keyword_offset);
    if (auto* error = std::get_if<ParseError>(&parsed))
        return to_error(*error);
    QuadrantChart& chart = std::get<QuadrantChart>(parsed);
    // The chart's own title wins over the preamble's. This has to come before the layout, which is
    // computed from the chart with its final title.
    if (chart.title.empty() && context.preamble.title)
        chart.title = *context.preamble.title;
    const QuadrantLayout layout = layout_quadrant(chart);
    const Palette& palette = context.palette;
    const ConfigTree& config = context.preamble.config;

    // The other three defaults build on q1 after any override, so setting quadrant1Fill alone
    // moves all four: a channel of 100 there gives 100, 105, 110 and 115.
    const Rgba q1 = themed(config, "quadrant1Fill", palette.primary);
    const std::array<Rgba, 4> fills = {q1, themed(config, "quadrant2Fill", shifted(q1, 5)),
                                       themed(config, "quadrant3Fill", shifted(q1, 10)),
                                       themed(config, "quadrant4Fill", shifted(q1, 15))};
    // Text and points in the primary colour's inverse; borders a muted shade of the primary
    // colour, or the dark theme's light border colour.
    const Rgba text = themed(config, "primaryTextColor", invert(palette.primary));
    // The theme derives the points' colour from the primary colour in a way that gives no
    // colour at all, so they take the text colour of the picture.
    const Rgba point_fill = themed(config, "quadrantPointFill", palette.text);
    // Each quadrant's label a shade darker than the one before.
    std::array<Rgba, 4> quadrant_text;
    for (int q = 0; q < 4; ++q)
        quadrant_text[q] = themed(config, ("quadrant" + std::to_string(q + 1) + "TextFill").c_str(),
                                  shifted(text, -5.0 * q));
    const Rgba edge = palette.dark ? palette.primary_border : border_for(palette.primary, false);
    const Rgba border = themed(config, "quadrantExternalBorderStrokeFill", edge);
    const Rgba inner = themed(config, "quadrantInternalBorderStrokeFill", edge);

    SvgWriter svg({0, 0, layout.size.width, layout.size.height}, palette.font_family);
    svg.begin_group("quadrants");
    for (int q = 0; q < 4; ++q)
        svg.rect(layout.quadrants[q], Paint{fills[q], std::nullopt, 0, {}});
    svg.end_group();

    svg.begin_group("borders");
    const Rect& p = layout.plot;
    const double h = kOuterBorder / 2;
    Paint outer{std::nullopt, border, kOuterBorder, {}};
    // Horizontal edges run h past the corners and vertical ones stop h short of them, so strokes 2
    // wide (h = 1) fill the corners without overlapping.
    svg.line({p.x - h, p.y}, {p.right() + h, p.y}, outer);
    svg.line({p.right(), p.y + h}, {p.right(), p.bottom() - h}, outer);
    svg.line({p.x - h, p.bottom()}, {p.right() + h, p.bottom()}, outer);
    svg.line({p.x, p.y + h}, {p.x, p.bottom() - h}, outer);
    Paint middle{std::nullopt, inner, kInnerBorder, {}};
    // The dividing lines stop at the inner edge of the outer border, so they do not paint over it.
    svg.line({p.center().x, p.y + h}, {p.center().x, p.bottom() - h}, middle);
    svg.line({p.x + h, p.center().y}, {p.right() - h, p.center().y}, middle);
    svg.end_group();

    svg.begin_group("points");
    for (std::size_t i = 0; i < chart.points.size(); ++i) {
        const QuadrantPoint& point = chart.points[i];
        QuadrantPointStyle style;
        // The class's style goes in before the point's own, an order that matters where both set
        // the same field. A class name without a definition is passed over without an error.
        if (auto it = chart.classes.find(point.class_name); it != chart.classes.end())
            style.apply(it->second);
        style.apply(point.style);
        // A stroke colour without a width gets a width of 1; with neither, the width is 0.
        Paint paint{style.color.value_or(point_fill),
                    style.stroke_color,
                    style.stroke_width.value_or(style.stroke_color ? 1 : 0),
                    {}};
        svg.circle(layout.points[i], style.radius.value_or(kPointRadius), paint);
    }
    svg.end_group();

    svg.begin_group("labels");
    // A negative quadrant marks text that belongs to no quadrant, which takes the general text
    // colour.
    for (const QuadrantText& t : layout.texts)
        draw_text(svg, t, t.quadrant >= 0 ? quadrant_text[t.quadrant] : text);
    svg.end_group();
    return svg.finish();
}

} // namespace mermaid
