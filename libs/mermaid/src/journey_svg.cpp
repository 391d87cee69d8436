/*
 * Turns journey source text into an SVG string. render_journey parses the text, fills in a missing
 * title, lays the diagram out and passes both results to write_journey_svg, which paints the
 * legend, sections, tasks, title and axis in that order. The diagram and its layout are walked by
 * shared indexes, so the layout must come from the same diagram. Later shapes cover earlier ones,
 * which makes the drawing order part of the picture.
 */
#include "journey_diagram.h"

#include "diagram_context.h"
#include "edge_geometry.h"
#include "svg_writer.h"

namespace mermaid {

namespace {

constexpr unsigned kActorColors[] = {0x8FBC8F, 0x7CFC00, 0x00FFFF, 0x20B2AA, 0xB0E0E6, 0xFFFFE0};

// Splits 0xRRGGBB into opaque channels: 0x8FBC8F gives 143, 188, 143. The top part is not masked,
// so v must fit in 24 bits.
Rgba rgb(unsigned v) {
    return {double(v >> 16), double((v >> 8) & 0xff), double(v & 0xff), 1};
}

// Colours repeat after the table's six entries, so actor 6 looks like actor 0.
Rgba actor_color(std::size_t actor) {
    return rgb(kActorColors[actor % std::size(kActorColors)]);
}

// The eight section fills: the primary and secondary colours, turned round the hue circle.
Rgba section_fill(const Palette& palette, int index) {
    // Two neighbouring indexes share a hue turn: index 5 is odd, so it takes the secondary colour,
    // and 5 / 2 = 2 turns it by -64. Index 8 starts over at 0. The index must not be negative.
    static constexpr double kHue[4] = {0, 64, -64, 128};
    Rgba primary = palette.node_fill;
    Rgba secondary = palette.dark ? lighten(primary, 16) : rgb(0xffffde);
    return adjust_hsl(index % 2 ? secondary : primary, kHue[(index / 2) % 4], 0, 0);
}

void face(SvgWriter& svg, Point c, int score) {
    const Rgba ink = rgb(0x666666);
    svg.circle(c, 15, Paint{rgb(0xFFF8DC), rgb(0x999999), 2, {}});
    svg.circle({c.x - 5, c.y - 5}, 1.5, Paint{ink, ink, 2, {}});
    svg.circle({c.x + 5, c.y - 5}, 1.5, Paint{ink, ink, 2, {}});
    if (score == 3) {
        svg.line({c.x - 5, c.y + 7}, {c.x + 5, c.y + 7}, Paint{std::nullopt, ink, 1, {}});
        return;
    }
    // A half ring: a smile under the centre, a frown lower down and bowed the other way.
    const double outer = 7.5, inner = 6.818;
    const bool smile = score > 3;
    const double y = c.y + (smile ? 2 : 7);
    // The sign swaps the ends of both arcs while their flags stay the same, which turns the bow
    // over. Around x = 100 the outer arc starts at 107.5 for a smile and at 92.5 for a frown.
    const double s = smile ? 1 : -1;
    PathData d;
    d.move_to({c.x + s * outer, y})
        .arc_to(outer, outer, true, {c.x - s * outer, y})
        .line_to({c.x - s * inner, y})
        .arc_to(inner, inner, false, {c.x + s * inner, y})
        .close();
    svg.path(d.str(), Paint{ink, ink, 1, {}});
}

} // namespace

std::string write_journey_svg(const JourneyDiagram& diagram, const JourneyLayout& layout,
                              const Palette& palette) {
    SvgWriter svg(layout.bounds, palette.font_family);
    const Rgba border = rgb(0x666666);
    const Rgba black = rgb(0);
    for (std::size_t i = 0; i < diagram.actors.size(); ++i) {
        svg.circle(layout.legend_dots[i], 7, Paint{actor_color(i), black, 1, {}});
        svg.text(decode_entities(diagram.actors[i]), layout.legend_text[i], TextAnchor::Start,
                 FontStyle{16, false, false}, palette.text);
    }
    for (const JourneyBox& s : layout.sections) {
        svg.rect(s.box, Paint{section_fill(palette, s.fill), border, 1, {}}, 3);
        svg.label(s.label, s.box.center(), palette.text);
    }
    for (std::size_t i = 0; i < layout.tasks.size(); ++i) {
        const PlacedJourneyTask& t = layout.tasks[i];
        double x = t.box.box.center().x;
        // Drawn before the face and the box, which then cover the dashes where they overlap.
        svg.line({x, t.line_top}, {x, t.line_bottom}, Paint{std::nullopt, border, 1, "4 2"});
        face(svg, t.face, diagram.tasks[i].score);
        svg.rect(t.box.box, Paint{section_fill(palette, t.box.fill), border, 1, {}}, 3);
        // A task stores actors as indexes into the diagram's list, so a dot gets the colour of
        // that actor's legend entry.
        for (std::size_t a = 0; a < t.actor_dots.size(); ++a)
            svg.circle(t.actor_dots[a], 7,
                       Paint{actor_color(diagram.tasks[i].actors[a]), black, 1, {}});
        svg.label(t.box.label, t.box.box.center(), palette.text);
    }
    // The baseline may be set only when the diagram has a title, because the title is dereferenced
    // here.
    if (layout.title_baseline)
        svg.text(decode_entities(*diagram.title), *layout.title_baseline, TextAnchor::Start,
                 FontStyle{33, true, false}, palette.title);
    const Rgba axis = palette.dark ? Rgba{211, 211, 211, 1} : black;
    svg.line(layout.axis_start, layout.axis_end, Paint{std::nullopt, axis, 4, {}});
    Point tip{layout.axis_end.x + 4, layout.axis_end.y};
    svg.polygon(arrow_triangle(tip, layout.axis_start, 24, 8), Paint{axis, std::nullopt, 1, {}});
    return svg.finish();
}

Result render_journey(const DiagramContext& context) {
    auto parsed = parse_journey(context.preamble.body, context.preamble.keyword_offset);
    if (auto* error = std::get_if<ParseError>(&parsed))
        return to_error(*error);
    JourneyDiagram& diagram = std::get<JourneyDiagram>(parsed);
    // A title in the diagram itself wins over the preamble's. This has to happen before the
    // layout, which is computed from the diagram.
    if (!diagram.title && context.preamble.title)
        diagram.title = context.preamble.title;
    return write_journey_svg(diagram, layout_journey(diagram), context.palette);
}

} // namespace mermaid
