#include "zenuml_model.h"

#include "diagram_context.h"
#include "edge_geometry.h"
#include "svg_writer.h"
#include "theme_palette.h"

#include <cmath>

namespace mermaid {

namespace {

constexpr double kMarginX = 20;
constexpr double kMarginY = 10;
constexpr double kArrowLength = 8;
constexpr double kArrowHalfWidth = 4;
constexpr double kTagHeight = 20;
constexpr double kTagPadding = 6;

// ZenUML's own look: light participant cards, thin grey frames with a shaded name tab, black
// messages. The dark theme turns it round on the page colour.
struct ZenColors {
    Rgba card, card_border, text, lifeline, message, frame, tag, activation;
};

ZenColors zen_colors(const Palette& p) {
    if (p.dark)
        return {lighten(p.background, 6),
                lighten(p.background, 30),
                p.text,
                lighten(p.background, 30),
                p.text,
                lighten(p.background, 35),
                lighten(p.background, 12),
                lighten(p.background, 10)};
    return {Rgba{255, 255, 255, 1}, Rgba{102, 102, 102, 1}, Rgba{34, 34, 34, 1},
            Rgba{153, 153, 153, 1}, Rgba{34, 34, 34, 1},    Rgba{136, 136, 136, 1},
            Rgba{238, 238, 238, 1}, Rgba{255, 255, 255, 1}};
}

void head(SvgWriter& svg, ArrowHead kind, Point tip, Point from, const Rgba& color) {
    auto t = arrow_triangle(tip, from, kArrowLength, kArrowHalfWidth);
    if (kind == ArrowHead::Filled) {
        svg.polygon(t, Paint{color, color, 1, {}});
    } else {
        PathData d;
        d.move_to(t[1]).line_to(tip).line_to(t[2]);
        svg.path(d.str(), Paint{std::nullopt, color, 1.5, {}});
    }
}

void stick_figure(SvgWriter& svg, Point top_center, const Rgba& color) {
    const double cx = top_center.x, y = top_center.y;
    Paint line{std::nullopt, color, 1.5, {}};
    svg.circle({cx, y + 7}, 5, line);
    svg.line({cx, y + 12}, {cx, y + 22}, line);
    svg.line({cx - 8, y + 15}, {cx + 8, y + 15}, line);
    svg.line({cx, y + 22}, {cx - 6, y + 30}, line);
    svg.line({cx, y + 22}, {cx + 6, y + 30}, line);
}

} // namespace

std::string write_zenuml_svg(const ZenumlDiagram& diagram, const SequenceLayout& layout,
                             const Palette& palette) {
    const ZenColors c = zen_colors(palette);
    Rect view{layout.bounds.x - kMarginX, layout.bounds.y - kMarginY,
              layout.bounds.width + 2 * kMarginX, layout.bounds.height + 2 * kMarginY};
    SvgWriter svg(view, palette.font_family);
    const SequenceDiagram& seq = diagram.sequence;
    if (!layout.title.empty())
        svg.label(layout.title,
                  {layout.bounds.center().x, layout.bounds.y + layout.title.height / 2}, c.text);

    for (const PlacedGroupBox& box : layout.boxes) {
        svg.rect(box.rect, Paint{std::nullopt, c.frame, 1, "4,3"}, 4);
        svg.label(box.title, {box.rect.center().x, box.rect.y + 10 + box.title.height / 2}, c.text);
    }
    auto hidden = [&](std::size_t p) { return diagram.starter && *diagram.starter == p; };
    svg.begin_group("lifelines");
    for (const PlacedActor& actor : layout.actors)
        if (!hidden(actor.participant))
            svg.line({actor.top.center().x, actor.lifeline_top},
                     {actor.top.center().x, actor.lifeline_bottom},
                     Paint{std::nullopt, c.lifeline, 1, "5,3"});
    svg.end_group();

    svg.begin_group("participants");
    const FontStyle small{palette.font_size * 0.75, false, false};
    for (const PlacedActor& actor : layout.actors) {
        if (hidden(actor.participant))
            continue;
        const Participant& p = seq.participants[actor.participant];
        Rgba fill = diagram.colors[actor.participant].value_or(c.card);
        const Rect& r = actor.top;
        Rgba text = c.text;
        if (diagram.colors[actor.participant]) {
            // A card colour of its own gets black or white text, whichever reads better.
            const Rgba& f = fill;
            double luma = 0.299 * f.r + 0.587 * f.g + 0.114 * f.b;
            text = luma > 140 ? Rgba{34, 34, 34, 1} : Rgba{255, 255, 255, 1};
        }
        if (p.kind == ParticipantKind::Actor) {
            stick_figure(svg, {r.center().x, r.y}, c.text);
            svg.label(actor.label, {r.center().x, r.bottom() - actor.label.height / 2}, c.text);
            continue;
        }
        svg.rect(r, Paint{fill, c.card_border, 1, {}}, 2);
        const std::string& type = diagram.participant_types[actor.participant];
        const std::string& stereotype = diagram.stereotypes[actor.participant];
        std::string over = !stereotype.empty() ? "«" + stereotype + "»" : type;
        if (!over.empty()) {
            svg.text(over, {r.center().x, r.y + small.size_px + 2}, TextAnchor::Middle, small,
                     text);
            svg.label(actor.label, {r.center().x, r.center().y + small.size_px / 2}, text);
        } else {
            svg.label(actor.label, r.center(), text);
        }
    }
    svg.end_group();

    svg.begin_group("activations");
    for (const PlacedActivation& bar : layout.activations)
        if (!hidden(bar.participant))
            svg.rect(bar.box, Paint{c.activation, c.card_border, 1, {}});
    svg.end_group();

    svg.begin_group("fragments");
    const FontStyle tag_font{palette.font_size * 0.8, true, false};
    const FontStyle condition_font{palette.font_size * 0.8, false, false};
    for (const PlacedFrame& frame : layout.frames) {
        const Rect& r = frame.box;
        svg.rect(r, Paint{std::nullopt, c.frame, 1, {}});
        auto name = diagram.frame_names.find(frame.event);
        std::string tag = name != diagram.frame_names.end() ? name->second : "Frame";
        double tag_width = text_width(tag, tag_font) + 2 * kTagPadding;
        svg.rect({r.x, r.y, r.width, kTagHeight}, Paint{c.tag, std::nullopt, 0, {}});
        svg.line({r.x, r.y + kTagHeight}, {r.right(), r.y + kTagHeight},
                 Paint{std::nullopt, c.frame, 1, {}});
        svg.text(tag, {r.x + kTagPadding, r.y + kTagHeight - 6}, TextAnchor::Start, tag_font,
                 c.text);
        const std::string& condition = seq.events[frame.event].text;
        if (!condition.empty())
            svg.text("[" + condition + "]", {r.x + tag_width + kTagPadding, r.y + kTagHeight - 6},
                     TextAnchor::Start, condition_font, c.text);
        std::size_t section = 0;
        for (std::size_t e = frame.event + 1;
             e < seq.events.size() && section < frame.section_lines.size(); ++e) {
            if (seq.events[e].kind != SequenceEvent::Kind::BlockSection)
                continue;
            double y = frame.section_lines[section++];
            svg.line({r.x, y}, {r.right(), y}, Paint{std::nullopt, c.frame, 1, "4,3"});
            const std::string& text = seq.events[e].text;
            std::string shown = frame.kind == BlockKind::Critical ? text : "[" + text + "]";
            svg.text(shown, {r.x + kTagPadding, y + condition_font.size_px + 4}, TextAnchor::Start,
                     condition_font, c.text);
        }
    }
    svg.end_group();

    svg.begin_group("messages");
    for (const PlacedMessage& m : layout.messages) {
        const Message& source = seq.events[m.event].message;
        Paint line{std::nullopt, c.message, 1.5, source.line == LineStyle::Dotted ? "4,3" : ""};
        svg.label(m.text, m.text_center, c.text);
        if (m.self) {
            double x = m.start.x, y0 = m.start.y, y1 = m.end.y;
            PathData loop;
            loop.move_to({x, y0}).line_to({x + 30, y0}).line_to({x + 30, y1}).line_to({x + 2, y1});
            svg.path(loop.str(), line);
            head(svg, source.head, {x, y1}, {x + 20, y1}, c.message);
            continue;
        }
        double dir = m.end.x >= m.start.x ? 1 : -1;
        Point tail = m.start;
        Point tip_base{m.end.x - (source.head == ArrowHead::Filled ? dir * (kArrowLength - 1) : 0),
                       m.end.y};
        svg.line(tail, tip_base, line);
        head(svg, source.head, m.end, m.start, c.message);
    }
    svg.end_group();
    return svg.finish();
}

Result render_zenuml(const DiagramContext& context) {
    auto parsed = parse_zenuml(context.preamble.body, context.preamble.keyword_offset);
    if (auto* error = std::get_if<ParseError>(&parsed))
        return to_error(*error);
    ZenumlDiagram& diagram = std::get<ZenumlDiagram>(parsed);
    if (!diagram.sequence.title && context.preamble.title)
        diagram.sequence.title = context.preamble.title;
    if (diagram.sequence.participants.empty())
        return Error{"The ZenUML diagram has no participants", context.preamble.keyword_line, 1};
    auto laid = layout_sequence(diagram.sequence, context.palette.font_size);
    if (auto* error = std::get_if<ParseError>(&laid))
        return to_error(*error);
    return write_zenuml_svg(diagram, std::get<SequenceLayout>(laid), context.palette);
}

} // namespace mermaid
