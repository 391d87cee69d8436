/*
 * Turns a parsed sequence diagram into coordinates, and can print those coordinates as text.
 * Columns come first: the widths of labels, messages and notes set the distances between actors. A
 * walk over the events then moves a cursor down the page, placing arrows, notes, activation bars
 * and block frames at its height. Both passes share texts, which holds one laid-out label per
 * event, so the columns must be settled before rows are placed. Bars and frames stay on stacks
 * until a later event ends them, and the bounds are gathered last, once positions are final.
 */
#include "sequence_layout.h"

#include "diagnostics.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace mermaid {

namespace {

// Mermaid's sequence defaults.
constexpr double kActorWidth = 150;
constexpr double kActorHeight = 65;
constexpr double kActorMargin = 50;
constexpr double kActorHeadOverhang = 5;    // a stick figure's head above the box top
constexpr double kActorFigureHeight = 67.5; // from the box top to the centre of the name
constexpr double kActorLifelineStart = 80;  // from the box top, under a stick figure's name
constexpr double kBoxMargin = 10;
constexpr double kNoteMargin = 10;
constexpr double kNoteWidth = 150;
constexpr double kWrapPadding = 10;
constexpr double kMessageGap = 18;
constexpr double kAfterSelfLoop = 10;
constexpr double kTextToLine = 10;
// Mermaid sets a message's text by its middle one em below the top of its room, which puts
// the baseline this much nearer the line than text laid from the top of its block.
constexpr double kMessageTextDrop = 2.5;
constexpr double kSelfLoopWidth = 60;
constexpr double kSelfLoopHeight = 20;
constexpr double kActivationWidth = 10;
constexpr double kLabelBoxWidth = 50;
constexpr double kLabelBoxHeight = 20;
// A frame's sides stand this far outside the outermost thing it holds. BlockEnd takes the value
// off again when it passes a frame's width on to the enclosing ones.
constexpr double kFrameOverhang = 25;
constexpr double kNoteFontScale = 1; // notes are drawn at the message size

// left must be less than right, because a shortfall is mended by moving right and the columns
// after it.
struct Constraint {
    std::size_t left;
    std::size_t right;
    double distance; // between the two centres, at least
};

// frame is an index into SequenceLayout::frames, as a pointer would dangle when that vector grows.
// min_x and max_x mean nothing until touched is set.
struct OpenFrame {
    std::size_t frame;
    double min_x;
    double max_x;
    bool touched = false;
};

} // namespace

// Expects the indices in the events to be valid participants, with a note's first no greater than
// its last, as the parser leaves them. y grows downwards and the first column's box starts at x =
// 0. The one error that can come back is closing an activation where none is open; the layout
// built so far is then dropped.
std::variant<SequenceLayout, ParseError> layout_sequence(const SequenceDiagram& diagram,
                                                         double font_size) {
    const FontStyle font{font_size, false, false};
    const FontStyle note_font{font_size * kNoteFontScale, false, false};
    SequenceLayout out;
    const std::size_t n = diagram.participants.size();

    // Columns.
    std::vector<double> widths(n), centers(n);
    for (std::size_t i = 0; i < n; ++i) {
        PlacedActor actor;
        actor.participant = i;
        actor.label = layout_label(diagram.participants[i].label, LabelSyntax::Plain, font);
        // A label 200 wide gives a column of 220; up to 130 the column stays at 150.
        widths[i] = std::max(kActorWidth, actor.label.width + 2 * kWrapPadding);
        out.actors.push_back(std::move(actor));
    }
    // Indexed like diagram.events. Events without text keep an empty block, so the row pass can
    // look up its event by the same index.
    std::vector<LabelBlock> texts(diagram.events.size());
    std::vector<Constraint> constraints;
    for (std::size_t e = 0; e < diagram.events.size(); ++e) {
        const SequenceEvent& event = diagram.events[e];
        if (event.kind == SequenceEvent::Kind::Message) {
            // Wrapped messages break at an actor's width less the padding on both sides.
            texts[e] = layout_label(event.message.text, LabelSyntax::Plain, font,
                                    event.message.wrap ? kActorWidth - 2 * kWrapPadding : 0);
            // An arrow's direction does not matter for spacing, so the pair is ordered left to
            // right. A message to oneself needs room on its right instead, for half the text, the
            // loop and some padding. It asks that of the next column, which the last actor does
            // not have.
            std::size_t a = std::min(event.message.from, event.message.to);
            std::size_t b = std::max(event.message.from, event.message.to);
            if (a != b)
                constraints.push_back({a, b, texts[e].width + 2 * kWrapPadding + kActivationWidth});
            else if (a + 1 < n)
                constraints.push_back(
                    {a, a + 1, texts[e].width / 2 + kSelfLoopWidth + kWrapPadding});
        } else if (event.kind == SequenceEvent::Kind::Note) {
            texts[e] = layout_label(event.note.text, LabelSyntax::Plain, note_font,
                                    event.note.wrap ? kNoteWidth - 2 * kNoteMargin : 0);
            // The distances match how the row pass places notes. Beside an actor the note starts
            // half a kActorMargin from the centre and leaves as much before the next centre, so a
            // width of 150 needs 200. Over two actors it reaches half a margin past both centres,
            // so 150 needs just 100.
            double w = std::max(kNoteWidth, texts[e].width + 2 * kNoteMargin);
            const Note& note = event.note;
            if (note.placement == NotePlacement::RightOf && note.first + 1 < n)
                constraints.push_back({note.first, note.first + 1, w + kActorMargin});
            else if (note.placement == NotePlacement::LeftOf && note.first > 0)
                constraints.push_back({note.first - 1, note.first, w + kActorMargin});
            else if (note.placement == NotePlacement::Over && note.first != note.last)
                constraints.push_back({note.first, note.last, w - kActorMargin});
        } else if (event.kind == SequenceEvent::Kind::BlockStart ||
                   event.kind == SequenceEvent::Kind::BlockSection) {
            if (!event.text.empty())
                texts[e] = layout_label("[" + event.text + "]", LabelSyntax::Plain, font);
        }
    }
    // n is unsigned, so n - 1 would wrap round to a huge size for a diagram without participants.
    std::vector<double> gaps(n > 0 ? n - 1 : 0, kActorMargin);
    auto place = [&] {
        // Two columns 150 wide with a gap of 50 get their centres at 75 and 275.
        for (std::size_t i = 0; i < n; ++i)
            centers[i] = i == 0 ? widths[0] / 2
                                : centers[i - 1] + widths[i - 1] / 2 + gaps[i - 1] + widths[i] / 2;
    };
    place();
    // Sorting by the right column makes one pass enough. A shift moves c.right and the columns
    // after it, so a pair handled earlier is either left as it was or pulled further apart.
    std::stable_sort(constraints.begin(), constraints.end(),
                     [](const Constraint& a, const Constraint& b) { return a.right < b.right; });
    for (const Constraint& c : constraints) {
        // With centres at 75 and 275, a message text 250 wide asks for 280. The deficit is 80, so
        // the second centre moves to 355 and later columns move along with it.
        double deficit = c.distance - (centers[c.right] - centers[c.left]);
        if (deficit > 0) {
            gaps[c.right - 1] += deficit;
            for (std::size_t i = c.right; i < n; ++i)
                centers[i] += deficit;
        }
    }

    // With the columns known, a wrapped message between two actors uses the room between
    // them, as wide as a note over both (never less than an actor's width).
    for (std::size_t e = 0; e < diagram.events.size(); ++e) {
        const SequenceEvent& event = diagram.events[e];
        if (event.kind != SequenceEvent::Kind::Message || !event.message.wrap ||
            event.message.from == event.message.to)
            continue;
        // The first layout, at an actor's width, served for spacing. This one replaces it so that
        // the row pass reads the final text height. Centres 200 apart give a wrap width of 250.
        double room = std::abs(centers[event.message.to] - centers[event.message.from]);
        texts[e] = layout_label(event.message.text, LabelSyntax::Plain, font,
                                std::max(room + kActorMargin, kActorWidth));
    }

    // Rows.
    double top = 0;
    bool has_boxes = !diagram.boxes.empty();
    std::vector<LabelBlock> box_titles;
    double box_title_height = 0;
    for (const ParticipantBox& box : diagram.boxes) {
        box_titles.push_back(layout_label(box.title, LabelSyntax::Plain, font));
        box_title_height = std::max(box_title_height, box_titles.back().height);
    }
    // The actors move down to leave a strip for the tallest box title, with a margin above and
    // below it.
    if (has_boxes)
        top = box_title_height + 2 * kBoxMargin;
    for (std::size_t i = 0; i < n; ++i) {
        PlacedActor& actor = out.actors[i];
        // For an actor created by a message this position is provisional: the creating event moves
        // the box down later.
        actor.top = {centers[i] - widths[i] / 2, top, widths[i], kActorHeight};
        // A stick figure's lifeline starts under its name.
        bool figure = diagram.participants[i].kind == ParticipantKind::Actor;
        actor.lifeline_top = top + (figure ? kActorLifelineStart : kActorHeight);
    }
    double cursor = top + kActorHeight;
    std::vector<std::vector<std::size_t>> active(n); // open activation indices per actor
    // Gives the x where an arrow meets an actor: the lifeline, or one side of the innermost open
    // bar. The depth leaves out that bar itself, so with two bars open at a centre of 75 the sides
    // are 75 and 85.
    auto activation_edge = [&](std::size_t actor, bool right_side) {
        double x = centers[actor];
        if (active[actor].empty())
            return x;
        double depth = double(active[actor].size() - 1);
        return x + depth * kActivationWidth / 2 +
               (right_side ? kActivationWidth / 2 : -kActivationWidth / 2);
    };
    // Each nested bar is shifted right by half a bar's width. The height stays 0 until
    // close_activation sets it, and the stack holds an index because out.activations may move as
    // it grows.
    auto open_activation = [&](std::size_t actor, double y) {
        PlacedActivation bar;
        bar.participant = actor;
        double depth = double(active[actor].size());
        bar.box = {centers[actor] - kActivationWidth / 2 + depth * kActivationWidth / 2, y,
                   kActivationWidth, 0};
        active[actor].push_back(out.activations.size());
        out.activations.push_back(bar);
    };
    // Ends the bar opened last on this actor. The height is held at zero or more even if y lies
    // above the bar's start.
    auto close_activation = [&](std::size_t actor, double y,
                                int line) -> std::optional<ParseError> {
        if (active[actor].empty())
            return ParseError{"trying to deactivate an inactive participant (" +
                                  diagram.participants[actor].id + ")",
                              line, 1};
        PlacedActivation& bar = out.activations[active[actor].back()];
        bar.box.height = std::max(0.0, y - bar.box.y);
        active[actor].pop_back();
        return std::nullopt;
    };
    std::vector<OpenFrame> frames;
    // Widens every open frame, not just the innermost, to hold lo..hi. The first call for a frame
    // replaces its placeholder zeros, which would otherwise stretch it to x = 0.
    auto touch = [&](double lo, double hi) {
        for (OpenFrame& f : frames) {
            f.min_x = f.touched ? std::min(f.min_x, lo) : lo;
            f.max_x = f.touched ? std::max(f.max_x, hi) : hi;
            f.touched = true;
        }
    };

    for (std::size_t e = 0; e < diagram.events.size(); ++e) {
        const SequenceEvent& event = diagram.events[e];
        switch (event.kind) {
        case SequenceEvent::Kind::Message: {
            const Message& m = event.message;
            cursor += kMessageGap;
            double text_h = texts[e].empty() ? 0 : texts[e].height;
            // The text sits above its line. From a cursor of 65 with a text 20 high, the text's
            // room starts at 83 and the line is drawn at 113.
            double line_y = cursor + text_h + kTextToLine;
            PlacedMessage placed;
            placed.event = e;
            placed.text = texts[e];
            placed.self = m.from == m.to;
            // The edges below are read before this message opens or closes a bar, so a reply that
            // ends its sender's activation still leaves from the side of that bar.
            bool rightward = centers[m.to] >= centers[m.from];
            placed.start = {activation_edge(m.from, rightward || placed.self), line_y};
            placed.end = {activation_edge(m.to, !rightward), line_y};
            const Participant& target = diagram.participants[m.to];
            // An empty created_by compares unequal to any event index, so ordinary participants
            // skip this.
            if (target.created_by == e) {
                // The created actor's box stands at the message's end.
                PlacedActor& actor = out.actors[m.to];
                // Centring the box on the line puts 32.5 of it above and 32.5 below. The arrow
                // then stops at the near side of the box instead of the lifeline.
                actor.top.y = line_y - kActorHeight / 2;
                actor.lifeline_top = actor.top.bottom();
                placed.end.x = rightward ? actor.top.x : actor.top.right();
            }
            if (placed.self) {
                placed.end = {placed.start.x, line_y + kSelfLoopHeight};
                // The label is centred over the loop's start: on the lifeline, or on the
                // edge of the activation the loop leaves from.
                placed.text_center = {placed.start.x, cursor + text_h / 2 + kMessageTextDrop};
                // The text can be wider than the loop and reaches to both sides of its start, so
                // the right edge is whichever of the two goes further.
                touch(placed.start.x - texts[e].width / 2,
                      std::max(centers[m.from] + kSelfLoopWidth,
                               placed.start.x + texts[e].width / 2));
                cursor = line_y + kSelfLoopHeight + kAfterSelfLoop;
            } else {
                placed.text_center = {(centers[m.from] + centers[m.to]) / 2,
                                      cursor + text_h / 2 + kMessageTextDrop};
                touch(std::min(centers[m.from], centers[m.to]),
                      std::max(centers[m.from], centers[m.to]));
                cursor = line_y;
            }
            // The next row has to clear the lower half of the new box.
            if (target.created_by == e)
                cursor = std::max(cursor, line_y + kActorHeight / 2);
            // A destroyed actor's box stands where its last message meets it.
            for (std::size_t who : {m.from, m.to}) {
                if (diagram.participants[who].destroyed_by != e || placed.self)
                    continue;
                PlacedActor& actor = out.actors[who];
                actor.destroyed = true;
                actor.bottom =
                    Rect{actor.top.x, line_y - kActorHeight / 2, actor.top.width, kActorHeight};
                actor.lifeline_bottom = actor.bottom->y;
                // The other participant's position tells which side the arrow comes from. The
                // arrow's end at the destroyed actor, be it start or finish, is moved to that side
                // of the box.
                bool box_on_right = centers[who] > centers[who == m.from ? m.to : m.from];
                double side = box_on_right ? actor.bottom->x : actor.bottom->right();
                (who == m.from ? placed.start : placed.end).x = side;
                cursor = std::max(cursor, line_y + kActorHeight / 2);
            }
            if (m.activate_target)
                open_activation(m.to, line_y);
            if (m.deactivate_source)
                if (auto error = close_activation(m.from, line_y, event.line))
                    return *error;
            out.messages.push_back(std::move(placed));
            break;
        }
        case SequenceEvent::Kind::Note: {
            const Note& note = event.note;
            cursor += kBoxMargin;
            double w = std::max(kNoteWidth, texts[e].width + 2 * kNoteMargin);
            double h = texts[e].height + 2 * kNoteMargin;
            double x = 0;
            if (note.placement == NotePlacement::RightOf)
                x = centers[note.first] + kActorMargin / 2;
            else if (note.placement == NotePlacement::LeftOf)
                x = centers[note.first] - kActorMargin / 2 - w;
            else if (note.first == note.last)
                x = centers[note.first] - w / 2;
            else {
                double span = centers[note.last] - centers[note.first] + kActorMargin;
                // The columns are final here, so the text is laid out again for the wider span and
                // its height taken afresh before the cursor moves past the note.
                if (note.wrap && span > w) {
                    // A wrapped note over two actors fills the width between them.
                    texts[e] = layout_label(note.text, LabelSyntax::Plain, note_font, span);
                    h = texts[e].height + 2 * kNoteMargin;
                }
                // With centres at 75 and 275 the span is 250, and the note runs from 50 to 300.
                w = std::max(w, span);
                x = (centers[note.first] + centers[note.last]) / 2 - w / 2;
            }
            PlacedNote placed{e, {x, cursor, w, h}, texts[e]};
            touch(x, x + w);
            out.notes.push_back(std::move(placed));
            cursor += h;
            break;
        }
        case SequenceEvent::Kind::Activate:
            open_activation(event.participant, cursor);
            break;
        case SequenceEvent::Kind::Deactivate:
            if (auto error = close_activation(event.participant, cursor, event.line))
                return *error;
            break;
        case SequenceEvent::Kind::BlockStart: {
            cursor += kBoxMargin;
            PlacedFrame frame;
            frame.event = e;
            frame.kind = event.block;
            frame.title = texts[e];
            frame.box.y = cursor;
            // The horizontal extent is unknown until the contents are placed. The size of
            // out.frames is read before push_back, so it is the index the new frame will get.
            frames.push_back({out.frames.size(), 0, 0, false});
            out.frames.push_back(std::move(frame));
            // No label strip is reserved for a rect, so its contents start right below its top
            // edge.
            if (event.block != BlockKind::Rect)
                cursor += std::max(kLabelBoxHeight, texts[e].height) + kBoxMargin;
            break;
        }
        case SequenceEvent::Kind::BlockSection: {
            cursor += kBoxMargin;
            if (!frames.empty()) {
                PlacedFrame& frame = out.frames[frames.back().frame];
                // Lines and titles are pushed in pairs, an untitled section adding an empty title,
                // so one index fits both lists.
                frame.section_lines.push_back(cursor);
                frame.section_titles.push_back(texts[e]);
            }
            cursor += texts[e].height + kBoxMargin;
            break;
        }
        case SequenceEvent::Kind::BlockEnd: {
            cursor += kBoxMargin;
            if (frames.empty())
                break;
            // Copied because the entry leaves the stack first. That order matters: the touch below
            // must widen the enclosing frames and no longer find this one.
            OpenFrame open = frames.back();
            frames.pop_back();
            PlacedFrame& frame = out.frames[open.frame];
            // A block with nothing placed in it still gets a position, around the first actor's
            // lifeline.
            if (!open.touched && n > 0) {
                open.min_x = centers[0];
                open.max_x = centers[0];
            }
            // Contents at 75..275 give a frame of 50..300. The enclosing frames are then told
            // 65..285, which their own overhang turns into 40..310, a margin of 10 outside this
            // one.
            double lo = open.min_x - kFrameOverhang, hi = open.max_x + kFrameOverhang;
            double needed = kLabelBoxWidth + frame.title.width + 2 * kBoxMargin;
            for (const LabelBlock& t : frame.section_titles)
                needed = std::max(needed, t.width + 2 * kBoxMargin);
            // A frame too narrow for its headings grows equally on both sides: 50..100 with 90
            // needed becomes 30..120.
            if (hi - lo < needed) {
                double mid = (lo + hi) / 2;
                lo = mid - needed / 2;
                hi = mid + needed / 2;
            }
            frame.box = {lo, frame.box.y, hi - lo, cursor - frame.box.y};
            // The enclosing frames hold this one with a margin.
            touch(lo - kBoxMargin + kFrameOverhang, hi + kBoxMargin - kFrameOverhang);
            break;
        }
        }
    }

    cursor += 2 * kBoxMargin;
    for (std::size_t i = 0; i < n; ++i) {
        // Bars that are still open run down to the foot. The loop's condition means the close
        // cannot fail, so its result is dropped.
        while (!active[i].empty())
            (void)close_activation(i, cursor, 0);
        PlacedActor& actor = out.actors[i];
        // A destroyed actor keeps the box and the lifeline end that its last message gave it.
        if (!actor.destroyed) {
            actor.lifeline_bottom = cursor;
            if (diagram.mirror_actors)
                actor.bottom = Rect{actor.top.x, cursor, actor.top.width, kActorHeight};
        }
    }
    double bottom = diagram.mirror_actors ? cursor + kActorHeight : cursor;

    // Starts at the origin and grows from there. A note left of the first actor, for one, reaches
    // below x = 0 and makes bounds.x negative.
    Rect bounds{0, 0, 0, bottom};
    for (const PlacedActor& actor : out.actors) {
        bounds.x = std::min(bounds.x, actor.top.x);
        bounds.width = std::max(bounds.width, actor.top.right() - bounds.x);
    }
    // Grows bounds to the union with r. The four edges are worked out before bounds is
    // overwritten, since the old values are needed for each of them.
    auto include = [&](const Rect& r) {
        double x0 = std::min(bounds.x, r.x), y0 = std::min(bounds.y, r.y);
        double x1 = std::max(bounds.right(), r.right()), y1 = std::max(bounds.bottom(), r.bottom());
        bounds = {x0, y0, x1 - x0, y1 - y0};
    };
    for (const PlacedNote& note : out.notes)
        include(note.box);
    // A stick figure's head reaches above its box and its name below it.
    for (const PlacedActor& actor : out.actors)
        if (diagram.participants[actor.participant].kind == ParticipantKind::Actor)
            for (const std::optional<Rect>& box : {std::optional<Rect>(actor.top), actor.bottom})
                if (box)
                    include({box->x, box->y - kActorHeadOverhang, box->width,
                             kActorFigureHeight + actor.label.height / 2 + kActorHeadOverhang});
    for (const PlacedFrame& frame : out.frames)
        include(frame.box);
    for (const PlacedMessage& m : out.messages)
        if (m.self)
            include({m.start.x, m.start.y, kSelfLoopWidth, kSelfLoopHeight});
    for (std::size_t b = 0; b < diagram.boxes.size(); ++b) {
        const ParticipantBox& box = diagram.boxes[b];
        if (box.participants.empty())
            continue;
        // Start values far outside real coordinates. The check for an empty box above keeps them
        // from reaching the result.
        double lo = 1e18, hi = -1e18;
        for (std::size_t p : box.participants) {
            lo = std::min(lo, out.actors[p].top.x);
            hi = std::max(hi, out.actors[p].top.right());
        }
        // box_titles was filled for each entry of diagram.boxes, empty boxes included, so b fits
        // both lists.
        PlacedGroupBox placed{
            b, {lo - kBoxMargin, 0, hi - lo + 2 * kBoxMargin, bottom + kBoxMargin}, box_titles[b]};
        include(placed.rect);
        out.boxes.push_back(std::move(placed));
    }
    // Comes last so that the title is centred over the whole drawing. It goes above y = 0, which
    // saves shifting what is already placed: a height of 25 gives y = -45 and leaves 20 beneath
    // it.
    if (diagram.title && !diagram.title->empty()) {
        out.title = layout_label(*diagram.title, LabelSyntax::Plain,
                                 FontStyle{font_size * 1.25, true, false});
        include({bounds.center().x - out.title.width / 2, -out.title.height - 2 * kBoxMargin,
                 out.title.width, out.title.height});
    }
    out.bounds = bounds;
    return out;
}

// Coordinates are rounded to whole units, so smaller differences do not show. The layout must come
// from this same diagram, because ids and message ends are looked up in it by index.
std::string dump_sequence_layout(const SequenceDiagram& diagram, const SequenceLayout& layout) {
    std::string out;
    char buffer[256];
    auto rect = [&](const Rect& r) {
        std::snprintf(buffer, sizeof buffer, "(%.0f,%.0f %.0fx%.0f)", r.x, r.y, r.width, r.height);
        return std::string(buffer);
    };
    out += "bounds " + rect(layout.bounds) + "\n";
    for (const PlacedActor& actor : layout.actors) {
        out += "actor " + diagram.participants[actor.participant].id + " " + rect(actor.top);
        std::snprintf(buffer, sizeof buffer, " lifeline=%.0f..%.0f%s\n", actor.lifeline_top,
                      actor.lifeline_bottom, actor.destroyed ? " destroyed" : "");
        out += buffer;
    }
    for (const PlacedMessage& m : layout.messages) {
        const Message& source = diagram.events[m.event].message;
        std::snprintf(buffer, sizeof buffer, " (%.0f,%.0f)->(%.0f,%.0f) text=(%.0f,%.0f)%s\n",
                      m.start.x, m.start.y, m.end.x, m.end.y, m.text_center.x, m.text_center.y,
                      m.self ? " self" : "");
        // The ids are joined as strings outside the fixed buffer, so a long one is not cut off.
        out += "message " + diagram.participants[source.from].id + "->" +
               diagram.participants[source.to].id + buffer;
    }
    for (const PlacedNote& note : layout.notes)
        out += "note " + rect(note.box) + "\n";
    for (const PlacedActivation& bar : layout.activations)
        out +=
            "activation " + diagram.participants[bar.participant].id + " " + rect(bar.box) + "\n";
    // Indexed by the value of BlockKind, so the order must follow the enum.
    const char* kinds[] = {"loop", "alt", "opt", "par", "critical", "break", "rect"};
    for (const PlacedFrame& frame : layout.frames) {
        out += std::string("frame ") + kinds[int(frame.kind)] + " " + rect(frame.box);
        for (double y : frame.section_lines) {
            std::snprintf(buffer, sizeof buffer, " section=%.0f", y);
            out += buffer;
        }
        out += "\n";
    }
    for (const PlacedGroupBox& box : layout.boxes)
        out += "box " + rect(box.rect) + "\n";
    return out;
}

} // namespace mermaid
