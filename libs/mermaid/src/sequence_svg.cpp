/*
 * Turns the source of a sequence diagram into an SVG string. render_sequence parses the
 * statements, settles wrapping, title, mirroring and numbers from the configuration, runs the
 * layout and passes the result to write_sequence_svg. The layout items carry geometry, measured
 * texts and indices; line styles, heads and block fills are looked up in the diagram through those
 * indices, so layout and diagram must belong together. Drawing order is paint order: what is
 * written later covers what came before.
 */
#include "sequence_layout.h"
#include "sequence_parser.h"

#include "diagram_context.h"
#include "edge_geometry.h"
#include "svg_writer.h"
#include "theme_palette.h"

#include <cmath>

namespace mermaid {

namespace {

// Mermaid's style sheet ends up drawing every line of a sequence diagram 2 px wide.
constexpr double kMessageWidth = 2;
constexpr double kLifelineWidth = 2;
// Used for the head itself and for the shortening of the message line, so a change here moves both
// together.
constexpr double kArrowLength = 10;
constexpr double kArrowHalfWidth = 4.5;
constexpr double kNumberRadius = 12; // Mermaid's 6 px marker at the 2 px line width
// Mermaid's diagramMarginX and diagramMarginY.
constexpr double kMarginX = 50;
constexpr double kMarginY = 10;
// Size of the kind tag in a frame's corner. The tag's cut corner and the offset of the frame's
// title are computed from it too.
constexpr double kLabelBoxWidth = 50;
constexpr double kLabelBoxHeight = 20;

// Gives the word shown in a frame's tag. The final return covers values outside the enumeration.
const char* block_name(BlockKind kind) {
    switch (kind) {
    case BlockKind::Loop:
        return "loop";
    case BlockKind::Alt:
        return "alt";
    case BlockKind::Opt:
        return "opt";
    case BlockKind::Par:
        return "par";
    case BlockKind::Critical:
        return "critical";
    case BlockKind::Break:
        return "break";
    case BlockKind::Rect:
        return "";
    }
    return "";
}

// Draws one actor into `box`, once for the top and again for the bottom if the layout has one.
// Every kind except Participant gets the stick figure, whose parts hang at fixed offsets from the
// top of the box, so the box height plays no part there.
void draw_actor(SvgWriter& svg, const Participant& participant, const PlacedActor& actor,
                const Rect& box, const Palette& palette) {
    Paint paint{palette.actor_fill, palette.actor_border, 1, {}};
    if (participant.kind == ParticipantKind::Participant) {
        svg.rect(box, paint, 3);
        svg.label(actor.label, box.center(), palette.actor_text);
        return;
    }
    // A stick figure with the name under it.
    const double cx = box.center().x, y = box.y;
    // Mermaid's figure: the head is centred 10 px below the box top and reaches above it.
    Paint line{std::nullopt, palette.actor_border, 2, {}};
    // With radius 15 the head spans y - 5 to y + 25, which is where the body line begins.
    svg.circle({cx, y + 10}, 15, paint);
    svg.line({cx, y + 25}, {cx, y + 45}, line);
    svg.line({cx - 18, y + 33}, {cx + 18, y + 33}, line);
    svg.line({cx, y + 45}, {cx - 18, y + 60}, line);
    svg.line({cx, y + 45}, {cx + 16, y + 60}, line);
    svg.label(actor.label, {cx, y + 67.5}, palette.actor_text);
}

// Only the direction from `from` to `tip` matters for the head, so callers may pass any point on
// the side the line arrives from.
void draw_head(SvgWriter& svg, ArrowHead head, Point tip, Point from, const Rgba& color) {
    switch (head) {
    case ArrowHead::Filled:
        svg.polygon(arrow_triangle(tip, from, kArrowLength, kArrowHalfWidth),
                    Paint{color, color, 1, {}});
        break;
    case ArrowHead::Open: {
        auto t = arrow_triangle(tip, from, kArrowLength, kArrowHalfWidth);
        // The path runs from one corner over the tip to the other and is left open, so no line
        // closes the head at the back.
        PathData d;
        d.move_to(t[1]).line_to(tip).line_to(t[2]);
        svg.path(d.str(), Paint{std::nullopt, color, kMessageWidth, {}});
        break;
    }
    case ArrowHead::Cross: {
        double s = 4.5;
        // The cross is moved back by half its width so that it ends at the tip. With the tip at x
        // 100 and the line coming from 0, the centre is 95.5 and the arms span 91 to 100. If both
        // x are equal it stays centred on the tip.
        Point c{tip.x - (tip.x > from.x ? s : tip.x < from.x ? -s : 0), tip.y};
        Paint line{std::nullopt, color, 2, {}};
        svg.line({c.x - s, c.y - s}, {c.x + s, c.y + s}, line);
        svg.line({c.x - s, c.y + s}, {c.x + s, c.y - s}, line);
        break;
    }
    case ArrowHead::None:
        break;
    }
}

} // namespace

std::string write_sequence_svg(const SequenceDiagram& diagram, const SequenceLayout& layout,
                               const Palette& palette) {
    // The margins go on both sides, so bounds 300 wide give a view 400 wide.
    Rect view{layout.bounds.x - kMarginX, layout.bounds.y - kMarginY,
              layout.bounds.width + 2 * kMarginX, layout.bounds.height + 2 * kMarginY};
    SvgWriter svg(view, palette.font_family);
    const FontStyle label_font{palette.font_size, false, false};

    if (!layout.title.empty())
        svg.label(layout.title,
                  {layout.bounds.center().x, layout.bounds.y + layout.title.height / 2},
                  palette.text);

    for (const PlacedGroupBox& box : layout.boxes) {
        const ParticipantBox& source = diagram.boxes[box.box];
        // Outlined in the actors' border colour, filled or not.
        svg.rect(box.rect, Paint{source.fill, palette.actor_border, 1, {}});
        svg.label(box.title, {box.rect.center().x, box.rect.y + 10 + box.title.height / 2},
                  palette.text);
    }
    // Coloured rect blocks lie under everything else.
    for (const PlacedFrame& frame : layout.frames)
        if (frame.kind == BlockKind::Rect)
            svg.rect(frame.box, Paint{diagram.events[frame.event].fill, std::nullopt, 0, {}});

    // Every lifeline is drawn before the first actor box, so that boxes, activations and messages
    // cover the lines.
    for (const PlacedActor& actor : layout.actors)
        svg.line({actor.top.center().x, actor.lifeline_top},
                 {actor.top.center().x, actor.lifeline_bottom},
                 Paint{std::nullopt, palette.actor_line, kLifelineWidth, {}});
    for (const PlacedActor& actor : layout.actors) {
        const Participant& participant = diagram.participants[actor.participant];
        draw_actor(svg, participant, actor, actor.top, palette);
        if (actor.bottom)
            draw_actor(svg, participant, actor, *actor.bottom, palette);
    }
    for (const PlacedActivation& bar : layout.activations)
        svg.rect(bar.box, Paint{palette.activation_fill, palette.activation_border, 1, {}});

    // The frames have no fill, so the lifelines and activations drawn before them stay visible
    // inside.
    for (const PlacedFrame& frame : layout.frames) {
        if (frame.kind == BlockKind::Rect)
            continue;
        Paint dashed{std::nullopt, palette.label_box_border, 2, "2,2"};
        const Rect& r = frame.box;
        svg.rect(r, dashed);
        // A rectangle with its lower right corner cut off: relative to the frame's corner the cut
        // runs from (50, 13) to (42, 20).
        std::vector<Point> tag{{r.x, r.y},
                               {r.x + kLabelBoxWidth, r.y},
                               {r.x + kLabelBoxWidth, r.y + kLabelBoxHeight * 0.65},
                               {r.x + kLabelBoxWidth * 0.84, r.y + kLabelBoxHeight},
                               {r.x, r.y + kLabelBoxHeight}};
        svg.polygon(tag, Paint{palette.label_box_fill, palette.label_box_border, 1, {}});
        // The kind at the text size, its middle 13 px below the frame's top.
        svg.text(block_name(frame.kind), {r.x + kLabelBoxWidth / 2, r.y + 18.5}, TextAnchor::Middle,
                 label_font, palette.label_text);
        // The title is centred 12.5 px right of the middle to make up for the tag. A title 18 px
        // high has its centre 11 px below the frame's top; a taller one moves down by half the
        // extra height, so its upper edge stays 2 px below the top.
        if (!frame.title.empty())
            svg.label(frame.title,
                      {r.center().x + kLabelBoxWidth / 4,
                       r.y + kLabelBoxHeight / 2 + 1 + (frame.title.height - 18) / 2},
                      palette.loop_text);
        // section_titles runs parallel to section_lines and needs an entry for each line. The
        // upper edge of a title lies 5 px below its line.
        for (std::size_t s = 0; s < frame.section_lines.size(); ++s) {
            double y = frame.section_lines[s];
            svg.line({r.x, y}, {r.right(), y},
                     Paint{std::nullopt, palette.label_box_border, 2, "3,3"});
            svg.label(frame.section_titles[s],
                      {r.center().x, y + 5 + frame.section_titles[s].height / 2},
                      palette.loop_text);
        }
    }

    for (const PlacedMessage& m : layout.messages) {
        const Message& source = diagram.events[m.event].message;
        Paint line{std::nullopt, palette.signal, kMessageWidth,
                   source.line == LineStyle::Dotted ? "3,3" : ""};
        svg.label(m.text, m.text_center, palette.signal_text);
        if (m.self) {
            // A message to the same actor leaves and returns on the right. The control points lie
            // 60 px out, which bends the curve about 45 px away from the start. The point given to
            // draw_head lies right of the tip, so the head points left.
            double x = m.start.x, y0 = m.start.y, y1 = m.end.y;
            PathData loop;
            loop.move_to({x, y0}).cubic_to({x + 60, y0 - 10}, {x + 60, y1 + 10}, {x + 1, y1});
            svg.path(loop.str(), line);
            draw_head(svg, source.head, {x, y1}, {x + 20, y1 + 3}, palette.signal);
        } else {
            // For a filled head and a message from x 0 to 200 the line ends at 191, while the
            // head's base is at 190; the 1 px overlap avoids a gap. Other heads keep the line up
            // to the tip.
            double dir = m.end.x >= m.start.x ? 1 : -1;
            bool has_end = source.head == ArrowHead::Filled;
            Point a = m.start, b = m.end;
            // The line stops where a filled head starts, so the tip stays sharp.
            Point line_end{b.x - (has_end ? dir * (kArrowLength - 1) : 0), b.y};
            Point line_start{a.x + (source.both_ends ? dir * (kArrowLength - 1) : 0), a.y};
            svg.line(line_start, line_end, line);
            draw_head(svg, source.head, b, a, palette.signal);
            // The head at the start is Filled whatever the one at the end is, which is why
            // line_start is shortened without asking for the head kind.
            if (source.both_ends)
                draw_head(svg, ArrowHead::Filled, a, b, palette.signal);
        }
        // Drawn after the line and its heads, so that the disc covers the start of the line and
        // the digits stay readable.
        if (source.number) {
            svg.circle(m.start, kNumberRadius,
                       Paint{palette.sequence_number_fill, std::nullopt, 0, {}});
            FontStyle number_font{12, false, false};
            svg.text(std::to_string(*source.number), {m.start.x, m.start.y + 4}, TextAnchor::Middle,
                     number_font, palette.sequence_number);
        }
    }

    for (const PlacedNote& note : layout.notes) {
        svg.rect(note.box, Paint{palette.note_fill, palette.note_border, 1, {}});
        svg.label(note.text, note.box.center(), palette.note_text);
    }
    return svg.finish();
}

// Whatever the configuration adds to the diagram has to be in place before layout_sequence and the
// writer receive it.
Result render_sequence(const DiagramContext& context) {
    const ConfigTree& config = context.preamble.config;
    // The sequence.wrap key wins over the general wrap key, even when it is false; with neither
    // set, texts are not wrapped.
    auto parsed =
        parse_sequence(context.preamble.body, context.preamble.keyword_offset,
                       config.flag("sequence.wrap").value_or(config.flag("wrap").value_or(false)));
    if (auto* error = std::get_if<ParseError>(&parsed))
        return to_error(*error);
    SequenceDiagram& diagram = std::get<SequenceDiagram>(parsed);
    // A title set by the diagram's own statements wins over the one from the preamble.
    if (!diagram.title && context.preamble.title)
        diagram.title = context.preamble.title;
    diagram.mirror_actors = config.flag("sequence.mirrorActors").value_or(true);
    if (config.flag("sequence.showSequenceNumbers").value_or(false)) {
        // Messages that already carry a number keep it and do not advance the counter: none, 5,
        // none becomes 1, 5, 2.
        int number = 1;
        for (SequenceEvent& event : diagram.events)
            if (event.kind == SequenceEvent::Kind::Message && !event.message.number)
                event.message.number = number++;
    }
    // Checked ahead of the layout, which therefore gets at least one participant.
    if (diagram.participants.empty())
        return Error{"The sequence diagram has no participants", context.preamble.keyword_line, 1};
    auto laid = layout_sequence(diagram, context.palette.font_size);
    if (auto* error = std::get_if<ParseError>(&laid))
        return to_error(*error);
    return write_sequence_svg(diagram, std::get<SequenceLayout>(laid), context.palette);
}

} // namespace mermaid
