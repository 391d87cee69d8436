/*
 * Turns a parsed ZenUML sequence diagram and its computed layout into SVG text. Control enters
 * through the render function, which parses, settles the title, rejects an empty diagram, then
 * lays out and draws; the drawing itself takes positions from the layout and looks up texts, kinds
 * and colours in the diagram by the indices the layout carries. Elements are written group by
 * group, and since SVG paints in document order, that sequence decides what covers what: lifelines
 * lie under cards and bars, and fragment frames lie over messages. The small helpers draw
 * arrowheads, participant icons and fragment signs from a tip or a top left corner.
 */
#include "zenuml_model.h"

#include "diagram_context.h"
#include "svg_writer.h"
#include "theme_palette.h"

#include <cmath>

namespace mermaid {

namespace {

// Half a pixel less than kFrameTop, so the line under the title falls at y = -34 + 33.5 = -0.5,
// just above the content that starts at y = 0, and a stroke of width 1 fills one pixel row.
constexpr double kHeaderHeight = 33.5; // the band with the title above the participants
constexpr double kFrameTop = 34;       // from the frame's top to the content's origin
// Measured along the arrow, while kArrowHalf is measured across it. Filled heads and self calls
// also use it to end their line at the base of the head.
constexpr double kArrowLength = 5.15;
constexpr double kArrowHalf = 3.25;
constexpr double kIconSize = 24;
constexpr double kIconTextGap = 8;
constexpr double kSelfLoopReach = 28;
constexpr double kCornerRadius = 2;

// ZenUML draws the same light card in both themes: its own picture, framed, on any page.
struct ZenColors {
    Rgba paper{255, 255, 255, 1};
    Rgba border{102, 102, 102, 1};
    Rgba text{34, 34, 34, 1};
    Rgba line{0, 0, 0, 1};
    Rgba bar{222, 222, 222, 1};
    // The alpha matters: fragment headers are painted after messages and lifelines, which would
    // vanish under an opaque band.
    Rgba header{222, 222, 222, 0.498};
    Rgba separator{229, 231, 235, 1};
    Rgba number{107, 114, 128, 1};
    Rgba comment{51, 51, 51, 0.5};
    Rgba faded{0, 0, 0, 0.65};
    Rgba faded_text{34, 34, 34, 0.65};
    Rgba divider{255, 245, 173, 1};
    Rgba divider_line{170, 170, 51, 1};
    Rgba divider_text{51, 51, 51, 1};
};

// `dir` is 1 for a head pointing right and -1 for one pointing left. With the tip at (100, 50) and
// dir 1 the arms start at (94.85, 46.75) and (94.85, 53.25). Closing the path gives the filled
// triangle its back edge; an open head keeps just the two arms.
void chevron(SvgWriter& svg, Point tip, double dir, bool filled, const Rgba& color) {
    PathData d;
    d.move_to({tip.x - dir * kArrowLength, tip.y - kArrowHalf})
        .line_to(tip)
        .line_to({tip.x - dir * kArrowLength, tip.y + kArrowHalf});
    if (filled)
        d.close();
    svg.path(d.str(), Paint{filled ? std::optional<Rgba>(color) : std::nullopt, color, 2, {}});
}

// Participant icons of our own, drawn in a 24 px square whose top left is `o`.
void icon(SvgWriter& svg, const std::string& type, Point o, const Rgba& color) {
    Paint line{std::nullopt, color, 1, {}};
    auto at = [&](double x, double y) { return Point{o.x + x, o.y + y}; };
    if (type == "Actor" || type.empty()) {
        svg.circle(at(12, 4.5), 3.8, line);
        svg.line(at(12, 8.3), at(12, 19.5), line);
        svg.line(at(6.5, 11.2), at(17.5, 11.2), line);
        svg.line(at(12, 19.5), at(7, 23.5), line);
        svg.line(at(12, 19.5), at(17, 23.5), line);
    } else if (type == "Database") {
        svg.ellipse(at(12, 4), 9, 3, line);
        PathData d;
        d.move_to(at(3, 4)).line_to(at(3, 20)).cubic_to(at(3, 24), at(21, 24), at(21, 20));
        d.line_to(at(21, 4));
        svg.path(d.str(), line);
        for (double y : {9.5, 15.0}) {
            PathData band;
            band.move_to(at(3, y)).cubic_to(at(3, y + 4), at(21, y + 4), at(21, y));
            svg.path(band.str(), line);
        }
    } else if (type == "Boundary") {
        svg.line(at(2, 6), at(2, 18), line);
        svg.line(at(2, 12), at(8, 12), line);
        svg.circle(at(15, 12), 7, line);
    } else if (type == "Control") {
        svg.circle(at(12, 13.5), 9.5, line);
        PathData d;
        d.move_to(at(14.5, 1)).line_to(at(11, 4)).line_to(at(14.5, 7));
        svg.path(d.str(), line);
    } else if (type == "Entity") {
        svg.circle(at(12, 10.5), 9.5, line);
        svg.line(at(2.5, 23), at(21.5, 23), line);
    } else {
        // Cloud services: a tile in the maker's colour.
        Rgba tile = type == "AzureFunction" ? Rgba{0, 120, 212, 1} : Rgba{237, 113, 0, 1};
        svg.rect({o.x + 2, o.y + 2, 20, 20}, Paint{std::nullopt, tile, 1.5, {}}, 3);
        svg.rect({o.x + 7, o.y + 7, 10, 10}, Paint{std::nullopt, tile, 1, {}}, 1);
    }
}

// The small sign left of a fragment's name.
void fragment_sign(SvgWriter& svg, BlockKind kind, Point o, const Rgba& color) {
    Paint line{std::nullopt, color, 1, {}};
    switch (kind) {
    case BlockKind::Alt:
        svg.polygon({{o.x, o.y + 4}, {o.x + 5, o.y}, {o.x + 10, o.y + 4}, {o.x + 5, o.y + 8}},
                    line);
        break;
    case BlockKind::Par:
        svg.line({o.x, o.y + 2}, {o.x + 10, o.y + 2}, line);
        svg.line({o.x, o.y + 6}, {o.x + 10, o.y + 6}, line);
        break;
    case BlockKind::Loop: {
        PathData d;
        // The outline starts and ends on the bottom edge and leaves a gap from x + 3 to x + 6; the
        // left-pointing head is put there to make it read as a cycle.
        d.move_to({o.x + 3, o.y + 8}).line_to({o.x, o.y + 8}).line_to({o.x, o.y});
        d.line_to({o.x + 11, o.y}).line_to({o.x + 11, o.y + 8}).line_to({o.x + 6, o.y + 8});
        svg.path(d.str(), line);
        chevron(svg, {o.x + 4, o.y + 8}, -1, false, color);
        break;
    }
    case BlockKind::Critical:
        svg.line({o.x + 3, o.y + 2}, {o.x + 11, o.y + 2}, line);
        svg.line({o.x + 3, o.y + 5}, {o.x + 11, o.y + 5}, line);
        svg.line({o.x + 3, o.y + 8}, {o.x + 9, o.y + 8}, line);
        svg.path(PathData().move_to({o.x + 1, o.y}).line_to({o.x, o.y + 4}).str(), line);
        break;
    default:
        svg.rect({o.x, o.y, 11, 8}, line, 1);
        break;
    }
}

} // namespace

std::string write_zenuml_svg(const ZenumlDiagram& diagram, const ZenumlLayout& layout,
                             const Palette& palette) {
    const ZenColors c;
    const SequenceDiagram& seq = diagram.sequence;
    const Rect& content = layout.content;
    // The content's y starts at 0, so the view begins at -34 to make room for the title band and
    // ends 1 px below the lifelines. The extra pixel on each side leaves room for the card's
    // border.
    Rect view{content.x - 1, -kFrameTop, content.width + 2, layout.lifeline_bottom + kFrameTop + 1};
    SvgWriter svg(view, palette.font_family);
    // The smaller fonts are fractions of the base size: at 16 px messages and tags get 14, numbers
    // 12 and group titles 13. Text widths must be measured with the same font that draws the text,
    // or brackets and numbers drift.
    const double fs = palette.font_size;
    const FontStyle name_font{fs, false, false};
    const FontStyle title_font{fs, true, false};
    const FontStyle message_font{fs * 0.875, false, false};
    const FontStyle tag_font{fs * 0.875, true, false};
    const FontStyle number_font{fs * 0.75, false, false};
    const FontStyle group_font{fs * 0.8125, false, false};

    // The card and its title band.
    svg.rect({view.x + 0.5, view.y + 0.5, view.width - 1, view.height - 1},
             Paint{c.paper, c.border, 1, {}}, 4);
    svg.line({view.x + 1, view.y + kHeaderHeight}, {view.right() - 1, view.y + kHeaderHeight},
             Paint{std::nullopt, c.border, 1, {}});
    if (seq.title && !seq.title->empty())
        svg.text(*seq.title,
                 {view.x + 5, view.y + kHeaderHeight / 2 + font_ascent(title_font) / 2 - 1},
                 TextAnchor::Start, title_font, c.text);

    svg.begin_group("groups");
    // A group refers to its title through `box`, an index into the sequence's boxes. Its frame has
    // no fill and is written first, so it covers nothing.
    for (const ZenGroup& group : layout.groups) {
        const Rect& r = group.rect;
        svg.rect(r, Paint{std::nullopt, c.border, 1, "4,3"});
        svg.text(seq.boxes[group.box].title,
                 {r.center().x, r.y + 12 + font_ascent(group_font) / 2 - 1}, TextAnchor::Middle,
                 group_font, c.text);
    }
    svg.end_group();

    svg.begin_group("lifelines");
    // Lifelines start at a height of their own, since a participant may be created further down,
    // but they share one bottom.
    for (const ZenParticipant& card : layout.participants)
        svg.line({card.box.center().x, card.lifeline_top},
                 {card.box.center().x, layout.lifeline_bottom},
                 Paint{std::nullopt, c.border, 1, "5,5"});
    svg.end_group();

    svg.begin_group("participants");
    for (const ZenParticipant& card : layout.participants) {
        const Rect& r = card.box;
        // The colours, types and stereotypes are parallel lists indexed by the participant's
        // number, not by the card's place in the layout.
        const std::optional<Rgba>& own = diagram.colors[card.participant];
        svg.rect(r, Paint{own.value_or(c.paper), c.border, 2, {}}, 3);
        // On a card colour of its own the name is black or white, whichever reads better.
        Rgba ink = c.text;
        // This weighs the channels by perceived brightness on a scale of 0 to 255. Pure red gives
        // 0.299 * 255 = 76 and gets light text; yellow gives 226 and keeps the dark one. Cards
        // without a colour of their own keep the dark text.
        if (own && 0.299 * own->r + 0.587 * own->g + 0.114 * own->b < 140)
            ink = c.paper;
        const std::string& type = diagram.participant_types[card.participant];
        const std::string& stereotype = diagram.stereotypes[card.participant];
        double name_y = r.center().y;
        // With a stereotype the card holds two rows, centred 10.75 and 26.75 px below its top;
        // otherwise the name stays in the middle.
        if (!stereotype.empty()) {
            svg.text("«" + stereotype + "»",
                     {r.center().x, r.y + 10.75 + font_ascent(name_font) / 2 - 1},
                     TextAnchor::Middle, name_font, ink);
            name_y = r.y + 26.75;
        }
        if (!card.icon) {
            svg.label(card.label, {r.center().x, name_y}, ink);
            continue;
        }
        // Icon, gap and name are centred as one unit. With a card from 0 to 120 and a name 60
        // wide, inner is 24 + 8 + 60 = 92, so the icon starts at 14 and the name is centred at 76.
        // The lower bound keeps the icon 3 px inside the card when the content is too wide;
        // without a name the gap is dropped too.
        double inner = kIconSize + (card.label.empty() ? 0 : kIconTextGap + card.label.width);
        double x = std::max(r.x + 3, r.center().x - inner / 2);
        icon(svg, type, {x, r.y + (r.height - kIconSize) / 2}, ink);
        if (!card.label.empty())
            svg.label(card.label, {x + kIconSize + kIconTextGap + card.label.width / 2, name_y},
                      ink);
    }
    svg.end_group();

    svg.begin_group("occurrences");
    for (const ZenOccurrence& bar : layout.occurrences)
        svg.rect(bar.box, Paint{c.bar, c.border, 2, {}}, 1);
    svg.end_group();

    svg.begin_group("messages");
    for (const ZenMessage& m : layout.messages) {
        // Returns and creations are dashed whatever their line style says; other kinds are dashed
        // only when the source message is dotted.
        const bool dashed = m.kind == ZenMessage::Kind::Return ||
                            m.kind == ZenMessage::Kind::Create ||
                            seq.events[m.event].message.line == LineStyle::Dotted;
        Paint line{std::nullopt, c.line, 2, dashed ? "6,4" : ""};
        double dir = m.end.x >= m.start.x ? 1 : -1;
        if (m.kind == ZenMessage::Kind::SelfCall) {
            // The loop runs right, down and back left, with corners rounded by quadratic curves.
            // For a start at x = 100 the far side is at 128 and the curves begin at 126. The last
            // piece stops one arrow length right of the end, where the head, which points left,
            // has its base.
            const double reach = m.start.x + kSelfLoopReach, r = kCornerRadius;
            PathData d;
            d.move_to(m.start).line_to({reach - r, m.start.y});
            d.quad_to({reach, m.start.y}, {reach, m.start.y + r});
            d.line_to({reach, m.end.y - r}).quad_to({reach, m.end.y}, {reach - r, m.end.y});
            d.line_to({m.end.x + kArrowLength, m.end.y});
            svg.path(d.str(), line);
            const Message& source = seq.events[m.event].message;
            // A self call has no separate kind for synchronous calls, so the head's fill is
            // decided from the source message: it must activate its target and have a solid line.
            chevron(svg, m.end, -1, source.activate_target && source.line == LineStyle::Solid,
                    c.line);
            svg.text(seq.events[m.event].message.text, m.text_baseline, TextAnchor::Start,
                     message_font, c.text);
        } else {
            bool filled = m.kind == ZenMessage::Kind::Sync;
            // Under a filled head the line stops at the base, so its thick end does not blunt the
            // tip: an arrow from 40 to 200 has its line end at 194.85. An open head needs the line
            // to reach the tip.
            svg.line(m.start, {m.end.x - (filled ? dir * kArrowLength : 0), m.end.y}, line);
            chevron(svg, m.end, dir, filled, c.line);
            if (!m.text.empty()) {
                // The last line sits on the baseline; more lines go up.
                double lines = double(m.text.lines.size() - 1);
                svg.label(m.text,
                          {m.text_baseline.x, m.text_baseline.y - lines * m.text.line_step +
                                                  m.text.height / 2 - m.text.ascent},
                          c.text);
            }
        }
        // The number stands left of the arrow, whichever way it points.
        double number_x =
            m.kind == ZenMessage::Kind::SelfCall ? m.start.x : std::min(m.start.x, m.end.x);
        // Left of a new participant's card would be on the card: it goes past the arrow's tip.
        if (m.kind == ZenMessage::Kind::Create && dir < 0)
            number_x = m.end.x + 2 * kArrowLength + text_width(m.number, number_font) + 4;
        svg.text(m.number, {number_x - 4, m.start.y - 3}, TextAnchor::End, number_font, c.number);
    }
    svg.end_group();

    svg.begin_group("fragments");
    for (const ZenFragment& frame : layout.fragments) {
        const Rect& r = frame.box;
        const SequenceEvent& start = seq.events[frame.event];
        svg.rect(r, Paint{std::nullopt, c.border, 1, {}}, 4);
        svg.rect({r.x + 0.5, r.y + 0.5, r.width - 1, 25}, Paint{c.header, std::nullopt, 0, {}});
        fragment_sign(svg, start.block, {r.x + 10, r.y + 8.5}, c.line);
        // Names are keyed by the index of the event that opens the fragment; a fragment without an
        // entry gets an empty name.
        auto name = diagram.frame_names.find(frame.event);
        svg.text(name != diagram.frame_names.end() ? name->second : "",
                 {r.x + 26.5, r.y + 12.5 + font_ascent(tag_font) / 2 - 1}, TextAnchor::Start,
                 tag_font, c.line);
        svg.text(frame.number, {r.x - 3.5, r.y + 8.5 + font_ascent(number_font) / 2 - 1},
                 TextAnchor::End, number_font, c.number);
        // Brackets and text differ in colour, so they are three separate texts set one after
        // another by measured widths. The spaces count in the measuring only, which leaves a gap
        // on either side of the text.
        auto bracketed = [&](const std::string& text, double baseline) {
            double x = r.x + 0.5;
            svg.text("[", {x, baseline}, TextAnchor::Start, message_font, c.line);
            x += text_width("[ ", message_font);
            svg.text(text, {x, baseline}, TextAnchor::Start, message_font, c.faded);
            x += text_width(text + " ", message_font);
            svg.text("]", {x, baseline}, TextAnchor::Start, message_font, c.line);
        };
        if (frame.condition_baseline > 0)
            bracketed(start.text, frame.condition_baseline);
        // This fragment's own sections, not those of the fragments nested in it.
        std::vector<const std::string*> sections;
        // `depth` counts fragments opened inside this one. An end met at depth 0 closes this
        // fragment and stops the scan; any other end only lowers the count. In an alt holding a
        // loop, the loop moves depth to 1 and back to 0, so an "else" after it is still collected.
        // The pointers stay valid because the diagram is const here.
        int depth = 0;
        for (std::size_t e = frame.event + 1; e < seq.events.size(); ++e) {
            SequenceEvent::Kind kind = seq.events[e].kind;
            if (kind == SequenceEvent::Kind::BlockStart)
                ++depth;
            else if (kind == SequenceEvent::Kind::BlockEnd && depth-- == 0)
                break;
            else if (kind == SequenceEvent::Kind::BlockSection && depth == 0)
                sections.push_back(&seq.events[e].text);
        }
        // `next` moves separately from `s`, since not every separator has a label. With labels at
        // 0, 152 and 0 only the second line takes a text, and that text is sections[0]. The
        // separators and section_labels lists run in parallel.
        std::size_t next = 0;
        for (std::size_t s = 0; s < frame.separators.size(); ++s) {
            double y = frame.separators[s];
            svg.line({r.x + 0.5, y}, {r.right() - 0.5, y}, Paint{std::nullopt, c.separator, 1, {}});
            double baseline = frame.section_labels[s];
            if (baseline == 0 || next >= sections.size())
                continue; // a line between parallel statements
            const std::string& text = *sections[next++];
            // In an alt, a section other than the plain "else" carries a condition and is shown
            // like the opening one.
            if (start.block == BlockKind::Alt && text != "else") {
                bracketed(text, baseline);
                continue;
            }
            std::string shown = text;
            if (start.block == BlockKind::Alt)
                shown = "[else]";
            else if (text.starts_with("catch(") && text.ends_with(')'))
                shown = "catch " + text.substr(6, text.size() - 7); // the exception caught
            svg.text(shown, {r.x + 4.5, baseline}, TextAnchor::Start, message_font,
                     start.block == BlockKind::Alt ? c.line : c.faded_text);
        }
    }
    svg.end_group();

    svg.begin_group("dividers");
    // front() and back() need at least one card. The loop then finds the true extent, since the
    // outermost cards need not be the first and last in the list.
    if (!layout.participants.empty()) {
        double lo = layout.participants.front().box.x, hi = layout.participants.back().box.right();
        for (const ZenParticipant& card : layout.participants) {
            lo = std::min(lo, card.box.x);
            hi = std::max(hi, card.box.right());
        }
        lo -= 11;
        hi += 11;
        for (const ZenDivider& d : layout.dividers) {
            // The line is drawn in two pieces that stop half a pixel before the box. For lo = 0,
            // hi = 400 and a text 60 wide the box is 80 wide and the pieces run from 0 to 159.5
            // and from 240.5 to 400.
            double w = d.text.width + 20, h = 27, mid = (lo + hi) / 2;
            Paint line{std::nullopt, c.divider_line, 1, {}};
            svg.line({lo, d.y}, {mid - w / 2 - 0.5, d.y}, line);
            svg.line({mid + w / 2 + 0.5, d.y}, {hi, d.y}, line);
            svg.rect({mid - w / 2, d.y - h / 2, w, h}, Paint{c.divider, c.divider_line, 1, {}}, 2);
            svg.label(d.text, {mid, d.y}, c.divider_text);
        }
    }
    svg.end_group();

    svg.begin_group("comments");
    for (const ZenComment& comment : layout.comments) {
        const LabelBlock& t = comment.text;
        for (std::size_t i = 0; i < t.lines.size(); ++i) {
            // The runs of a line are joined into one string, so a comment is drawn in a single
            // style whatever its runs carry.
            std::string line;
            for (const TextRun& run : t.lines[i].runs)
                line += run.text;
            svg.text(line, {comment.baseline.x, comment.baseline.y + double(i) * t.line_step},
                     TextAnchor::Start, message_font, c.comment);
        }
    }
    svg.end_group();
    return svg.finish();
}

Result render_zenuml(const DiagramContext& context) {
    auto parsed = parse_zenuml(context.preamble.body, context.preamble.keyword_offset);
    // `diagram` below refers into `parsed`, so the error must be ruled out first and `parsed` must
    // live until the SVG is written.
    if (auto* error = std::get_if<ParseError>(&parsed))
        return to_error(*error);
    ZenumlDiagram& diagram = std::get<ZenumlDiagram>(parsed);
    // A title written in the diagram wins; the one from the preamble only fills the gap. This must
    // happen before the drawing, which looks at the sequence's title alone.
    if (!diagram.sequence.title && context.preamble.title)
        diagram.sequence.title = context.preamble.title;
    // Checked after parsing because a diagram can parse and still hold nothing to draw. The error
    // points to the first column of the line with the diagram's keyword.
    if (diagram.sequence.participants.empty())
        return Error{"The ZenUML diagram has no participants", context.preamble.keyword_line, 1};
    return write_zenuml_svg(diagram, layout_zenuml(diagram, context.palette.font_size),
                            context.palette);
}

} // namespace mermaid
