/*
 * Computes where the parts of a ZenUML sequence diagram go. Columns come first, from card and
 * message widths; then one walk over the events moves a cursor down the page and places messages,
 * bars, fragments, comments and dividers; group boxes and the overall bounds follow from the
 * result. The walk keeps a stack of open calls and fragments plus a list of open bars per
 * lifeline, so events have to arrive in source order. Placed items refer back to the diagram by
 * index, which is why the text dump takes both the diagram and its layout.
 */
#include "zenuml_model.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace mermaid {

namespace {

// ZenUML's measures: cards at the top only, 14 px messages, one 32 px row per statement.
constexpr double kCardTop = 29; // under a group's title band
constexpr double kCardHeight = 38;
constexpr double kMinCardWidth = 78;
constexpr double kCardPadding = 10; // each side of a plain name
constexpr double kIconRoom = 38;    // an icon, its gap and the paddings
constexpr double kCardGap = 22;
constexpr double kLabelRoom = 44; // a message's text and the room beside it
constexpr double kFirstRow = 20;  // from the cards to the first message
constexpr double kRow = 32;
constexpr double kCommentRow = 20;
constexpr double kBarWidth = 13;
constexpr double kBarStep = 7; // a nested bar on the same lifeline sits this far right
constexpr double kEmptyBar = 22;
constexpr double kBarTail = 18; // below a call body's last statement
constexpr double kSelfDrop = 14;
constexpr double kSelfLabelGap = 6;
constexpr double kCreateDrop = 5;
constexpr double kTextRaise = 3; // a message's baseline above its line
constexpr double kFrameAbove = 14.5;
constexpr double kHeader = 25;
constexpr double kConditionRow = 20;
constexpr double kFirstInFrame = 31.5; // from the header to the first row
constexpr double kFirstInSection = 36; // from a section's text to its first row
constexpr double kFrameTail = 27.5;
constexpr double kSectionGap = 25.5;
constexpr double kSectionText = 15.5;
constexpr double kFrameLeft = 60; // from the leftmost lifeline inside
constexpr double kFrameRight = 16;
constexpr double kNestInset = 10;
constexpr double kLifelineTail = 25; // below the last row
constexpr double kGroupOverhang = 3.5;
constexpr double kGroupTop = 7.5;
constexpr double kDividerDrop = 5;   // from the row to the divider's line
constexpr double kDividerBelow = 19; // from the line to the end of its row

// The match is exact and case-sensitive; a type outside the list gets a plain card without room
// for an icon.
bool has_icon(const std::string& type) {
    static const char* const kTypes[] = {
        "Actor", "Boundary",      "Control", "Database", "Entity", "EC2",        "Lambda",
        "ECS",   "AzureFunction", "SQS",     "SNS",      "S3",     "CloudFront", "DynamoDB",
        "IAM",   "Kinesis",       "Glue",    "Athena",   "RDS",    "SES"};
    return std::any_of(std::begin(kTypes), std::end(kTypes),
                       [&](const char* t) { return type == t; });
}

// One open call or fragment on the walk's stack. It holds an index rather than a pointer because
// the output vectors grow while it is open. `caller` and `callee` are set for calls, `lo` and `hi`
// are used for fragments.
struct Container {
    enum class Kind : std::uint8_t { Call, Frame } kind = Kind::Call;
    std::size_t index = 0; // the occurrence or the fragment
    std::size_t caller = 0, callee = 0;
    double start_y = 0;  // a call's bar top
    // Decides how far down the enclosing bar or frame reaches when it closes; updated by each
    // statement that finishes directly inside.
    double last_end = 0; // the bottom of the last statement inside
    bool has_content = false;
    bool section_content = false; // in the current fragment section
    // Counts the numbered statements directly inside, so the third one in "2" becomes "2.3".
    int counter = 0;
    std::string number;
    // Starts inverted, so that the first min and max take over whatever they are given. If `lo` is
    // still above `hi` at the end, nothing has touched the fragment.
    double lo = 1e18, hi = -1e18; // a fragment's horizontal reach so far
};

} // namespace

// Expects `participant_types` and `stereotypes` to have an entry for each participant, and message
// ends to be valid participant indexes; they are used here without a bounds check.
ZenumlLayout layout_zenuml(const ZenumlDiagram& diagram, double font_size) {
    const SequenceDiagram& seq = diagram.sequence;
    const FontStyle name_font{font_size, false, false};
    const FontStyle message_font{font_size * 0.875, false, false};
    const FontStyle tag_font{font_size * 0.875, true, false};
    ZenumlLayout out;
    const std::size_t n = seq.participants.size();
    auto starter = [&](std::size_t p) { return diagram.starter && *diagram.starter == p; };

    // Columns: cards as wide as their names, pushed apart by the texts of the messages between.
    std::vector<double> widths(n), centers(n);
    for (std::size_t i = 0; i < n; ++i) {
        ZenParticipant card;
        card.participant = i;
        // The starter's label stays empty, so its card is sized from the icon alone, unless a
        // stereotype is wider.
        if (!starter(i))
            card.label = layout_label(seq.participants[i].label, LabelSyntax::Plain, name_font);
        card.icon = starter(i) || has_icon(diagram.participant_types[i]);
        // A label 50 wide asks for 88 with an icon and 70 without; the second is then raised to
        // the minimum of 78.
        double w = card.label.width + (card.icon ? kIconRoom : 2 * kCardPadding);
        if (!diagram.stereotypes[i].empty())
            w = std::max(w, text_width("«" + diagram.stereotypes[i] + "»", name_font) +
                                2 * kCardPadding);
        widths[i] = std::max(kMinCardWidth, w);
        out.participants.push_back(std::move(card));
    }
    // Indexed by event. Message texts are filled in now because the columns depend on them;
    // section texts are added during the walk. Other entries stay empty.
    std::vector<LabelBlock> texts(seq.events.size());
    // The least distance that two lifeline centres have to keep.
    struct Constraint {
        std::size_t left, right;
        double distance;
    };
    std::vector<Constraint> constraints;
    for (std::size_t e = 0; e < seq.events.size(); ++e) {
        const SequenceEvent& event = seq.events[e];
        if (event.kind != SequenceEvent::Kind::Message)
            continue;
        const Message& m = event.message;
        texts[e] = layout_label(m.text, LabelSyntax::Plain, message_font);
        std::size_t a = std::min(m.from, m.to), b = std::max(m.from, m.to);
        if (a != b) {
            double d = texts[e].width + kLabelRoom;
            // The arrow to a created participant stops at the edge of its card, not at its
            // lifeline, so half the card is added to keep the room for the text.
            if (seq.participants[m.to].created_by == e)
                d += widths[m.to] / 2;
            constraints.push_back({a, b, d});
        } else if (a + 1 < n) {
            // A self call draws its text to the right of its lifeline, so it pushes the next
            // column away. The last column has no neighbour, and its text is covered by the bounds
            // at the end.
            constraints.push_back({a, a + 1, texts[e].width + kLabelRoom + kBarWidth});
        }
    }
    // Starts with the cards side by side: widths 80 and 100 put the centres at 40 and 40 + 90 + 22
    // = 152.
    for (std::size_t i = 0; i < n; ++i)
        centers[i] =
            i == 0 ? widths[0] / 2 : centers[i - 1] + (widths[i - 1] + widths[i]) / 2 + kCardGap;
    // Working from the left avoids needless width. Take centres 0, 100, 200, where columns 0 and 1
    // need 200 and columns 0 and 2 need 300. In this order they end at 0, 200, 300; in the reverse
    // order the last would end at 400.
    std::stable_sort(constraints.begin(), constraints.end(),
                     [](const Constraint& x, const Constraint& y) { return x.right < y.right; });
    for (const Constraint& c : constraints) {
        double deficit = c.distance - (centers[c.right] - centers[c.left]);
        // The columns further right move along by the same amount, so distances that were already
        // met do not shrink.
        if (deficit > 0)
            for (std::size_t i = c.right; i < n; ++i)
                centers[i] += deficit;
    }
    for (std::size_t i = 0; i < n; ++i) {
        ZenParticipant& card = out.participants[i];
        // Cards start in the top row. A creation message later moves its target's card and
        // lifeline start down, but leaves x alone.
        card.box = {centers[i] - widths[i] / 2, kCardTop, widths[i], kCardHeight};
        card.lifeline_top = card.box.bottom() + 1;
    }

    // Rows.
    std::vector<std::vector<std::size_t>> active(n); // open bars per lifeline
    std::vector<Container> stack;
    int top_counter = 0;
    // The y at which the next statement draws its line; the first is at 29 + 38 + 20 = 87.
    double cursor = kCardTop + kCardHeight + kFirstRow;

    // Each call uses up a number, so it has to run once per statement, while the parent is still
    // on top of the stack.
    auto next_number = [&] {
        if (stack.empty())
            return std::to_string(++top_counter);
        Container& c = stack.back();
        return c.number + "." + std::to_string(++c.counter);
    };
    // The x at which an arrow meets a lifeline: 1 px outside the innermost open bar, or the
    // lifeline itself when no bar is open. The answer changes as bars open and close, so callers
    // read it before changing them.
    auto edge = [&](std::size_t p, bool right) {
        if (active[p].empty())
            return centers[p];
        const Rect& bar = out.occurrences[active[p].back()].box;
        return right ? bar.right() + 1 : bar.x - 1;
    };
    // Opens a bar of zero height; close_call sets the height later. On a lifeline at 100 the first
    // bar starts at x 93.5 and one nested in it at 100.5. Returns the index into
    // `out.occurrences`.
    auto open_bar = [&](std::size_t p, double y) {
        double depth = double(active[p].size());
        active[p].push_back(out.occurrences.size());
        out.occurrences.push_back(
            {p, {centers[p] - kBarWidth / 2 + depth * kBarStep, y, kBarWidth, 0}});
        return out.occurrences.size() - 1;
    };
    // Widens the whole chain of open fragments, not just the innermost, so that outer frames also
    // enclose what is drawn deep inside.
    auto touch_x = [&](double lo, double hi) {
        for (Container& c : stack)
            if (c.kind == Container::Kind::Frame) {
                c.lo = std::min(c.lo, lo);
                c.hi = std::max(c.hi, hi);
            }
    };
    // The reach is uneven: leftwards it is measured from the lifeline, rightwards from the edge of
    // the card.
    auto touch = [&](std::size_t p) {
        touch_x(centers[p] - kFrameLeft, out.participants[p].box.right() + kFrameRight);
    };
    // A statement done whose last drawing ends at `end`.
    auto finish = [&](double end) {
        // The parent has to know where its last child ended. At the top level there is no parent
        // and only the cursor moves.
        if (!stack.empty()) {
            stack.back().last_end = end;
            stack.back().has_content = true;
            stack.back().section_content = true;
        }
        cursor = end + kRow;
    };
    // Has to run before the statement uses the cursor, because a comment takes its own rows above
    // the statement and pushes it down.
    auto begin_statement = [&](std::size_t e, double comment_x) {
        // In a parallel block each statement after the first in its section gets a line above it.
        // The 0 pushed as its label position keeps `section_labels` in step with `separators`. The
        // line is placed before a comment moves the cursor, so the comment falls below it.
        if (!stack.empty() && stack.back().kind == Container::Kind::Frame &&
            stack.back().section_content &&
            seq.events[out.fragments[stack.back().index].event].block == BlockKind::Par) {
            ZenFragment& f = out.fragments[stack.back().index];
            f.separators.push_back(cursor - kFrameAbove);
            f.section_labels.push_back(0);
        }
        auto comment = diagram.comments.find(e);
        if (comment == diagram.comments.end())
            return;
        ZenComment placed{e,
                          {comment_x, cursor},
                          layout_label(comment->second, LabelSyntax::Plain, message_font)};
        // The baseline belongs to the first line of text and further lines go below it. Three
        // lines with a step of 16 move the cursor by 20 + 32 = 52.
        double extra = placed.text.lines.size() > 1
                           ? double(placed.text.lines.size() - 1) * placed.text.line_step
                           : 0;
        touch_x(comment_x, comment_x + placed.text.width);
        out.comments.push_back(std::move(placed));
        cursor += kCommentRow + extra;
    };
    // Requires a call on top of the stack. It is copied and popped first so that finish() reports
    // the end to the enclosing call or fragment, not to the one being closed.
    auto close_call = [&](double bar_end) {
        Container call = stack.back();
        stack.pop_back();
        ZenOccurrence& bar = out.occurrences[call.index];
        // Clamped, so that an end above the bar's top gives an empty bar instead of a negative
        // height.
        bar.box.height = std::max(0.0, bar_end - bar.box.y);
        if (!active[call.callee].empty())
            active[call.callee].pop_back();
        finish(bar_end);
    };

    for (std::size_t e = 0; e < seq.events.size(); ++e) {
        const SequenceEvent& event = seq.events[e];
        switch (event.kind) {
        case SequenceEvent::Kind::Message: {
            const Message& m = event.message;
            // Compares positions, not indexes; a message to itself counts as rightward.
            bool rightward = centers[m.to] >= centers[m.from];
            ZenMessage placed;
            placed.event = e;
            placed.text = texts[e];
            begin_statement(e, edge(m.from, rightward));
            placed.number = next_number();
            // A text of several lines (<br>) grows upwards: its row makes room above.
            if (placed.text.lines.size() > 1)
                cursor += double(placed.text.lines.size() - 1) * placed.text.line_step;
            // Both ends widen the open fragments, so a frame covers the lifelines that its
            // messages use.
            touch(m.from);
            touch(m.to);
            if (m.line == LineStyle::Dotted && m.from == m.to) {
                // A call to itself answers with a loop back to the bar it came from.
                placed.kind = ZenMessage::Kind::SelfCall;
                double y = cursor + 1;
                placed.start = {edge(m.from, true), y};
                placed.text_baseline = {placed.start.x + kSelfLabelGap - 1, y - kTextRaise};
                touch_x(placed.start.x, placed.start.x + kSelfLabelGap + placed.text.width);
                // The return ends the call only if that call is innermost on the stack, runs
                // between the same two participants in the opposite direction, and the message
                // deactivates its source. Otherwise it is an ordinary statement inside whatever is
                // open.
                bool closes = !stack.empty() && stack.back().kind == Container::Kind::Call &&
                              stack.back().callee == m.from && stack.back().caller == m.to &&
                              m.deactivate_source;
                double back = y + kSelfDrop;
                // The last open bar is the one about to close, so the loop lands on the bar below
                // it in the list. With no second bar it lands on the bare lifeline.
                if (closes && active[m.from].size() >= 2) {
                    const Rect& outer =
                        out.occurrences[active[m.from][active[m.from].size() - 2]].box;
                    placed.end = {outer.right() + 1, back};
                } else {
                    placed.end = {centers[m.from], back};
                }
                out.messages.push_back(std::move(placed));
                if (closes)
                    close_call(back);
                else
                    finish(back);
                break;
            }
            if (m.line == LineStyle::Dotted) {
                placed.kind = ZenMessage::Kind::Return;
                double y = cursor + 1;
                placed.start = {edge(m.from, rightward), y};
                placed.end = {edge(m.to, !rightward), y};
                // The middle of the arrow, since the text of a message between two lifelines is
                // centred; a self call's text starts at its x instead. The bounds below depend on
                // this difference.
                placed.text_baseline = {(placed.start.x + placed.end.x) / 2, y - kTextRaise};
                out.messages.push_back(std::move(placed));
                // The same test as for a self return. When it holds, the bar ends 1 px below the
                // return line, and the next row is counted from the end of the bar.
                bool closes = !stack.empty() && stack.back().kind == Container::Kind::Call &&
                              stack.back().callee == m.from && stack.back().caller == m.to &&
                              m.deactivate_source;
                if (closes)
                    close_call(y + 1);
                else
                    finish(y);
                break;
            }
            if (m.from == m.to) {
                placed.kind = ZenMessage::Kind::SelfCall;
                double y = cursor;
                // Read before open_bar, after which edge() would give the side of the new bar
                // instead of the one the call leaves from.
                double x = edge(m.from, true);
                placed.start = {x, y + 1};
                placed.text_baseline = {x + kSelfLabelGap - 1, y - kTextRaise};
                touch_x(x, x + kSelfLabelGap + placed.text.width);
                if (m.activate_target) {
                    std::size_t bar = open_bar(m.to, y + kSelfDrop);
                    placed.end = {out.occurrences[bar].box.right() + 1, y + kSelfDrop};
                    out.messages.push_back(std::move(placed));
                    Container call;
                    call.index = bar;
                    call.caller = m.from;
                    call.callee = m.to;
                    call.start_y = y + kSelfDrop;
                    // `placed` has been moved from by now, so the number is taken from the stored
                    // message. Statements in the body use it as their prefix.
                    call.number = out.messages.back().number;
                    stack.push_back(std::move(call));
                    cursor = y + kSelfDrop + kRow;
                } else {
                    // Without a bar of its own the loop returns to the side it left, and the
                    // statement is complete at once.
                    placed.end = {x, y + kSelfDrop};
                    out.messages.push_back(std::move(placed));
                    finish(y + kSelfDrop);
                }
                break;
            }
            const bool creation = seq.participants[m.to].created_by == e;
            if (creation) {
                placed.kind = ZenMessage::Kind::Create;
                double y = cursor + kCreateDrop;
                // Moves the card down so that the arrow meets its middle. From cursor 100 the
                // arrow is at 105, the card spans 86 to 124, its bar starts at 124 and the next
                // row is at 156.
                ZenParticipant& card = out.participants[m.to];
                card.box.y = y - kCardHeight / 2;
                card.lifeline_top = card.box.bottom() + 1;
                placed.start = {edge(m.from, rightward), y};
                // The arrow stops at the side of the card that faces the caller.
                placed.end = {rightward ? card.box.x : card.box.right(), y};
                placed.text_baseline = {(placed.start.x + placed.end.x) / 2, y - kTextRaise};
                out.messages.push_back(std::move(placed));
                Container call;
                call.index = open_bar(m.to, card.box.bottom());
                call.caller = m.from;
                call.callee = m.to;
                call.start_y = card.box.bottom();
                call.number = out.messages.back().number;
                stack.push_back(std::move(call));
                cursor = card.box.bottom() + kRow;
                // Without a body or an assignment the new participant's bar ends at once.
                if (!m.activate_target)
                    close_call(card.box.bottom() + kEmptyBar);
                break;
            }
            double y = cursor;
            placed.start = {edge(m.from, rightward), y};
            if (m.activate_target) {
                placed.kind = ZenMessage::Kind::Sync;
                // The bar opens at the height of the arrow, and before the arrow's end is
                // computed, because the arrow points at the new bar. `box` refers into the
                // occurrence vector and is valid only until another bar is added.
                std::size_t bar = open_bar(m.to, y);
                const Rect& box = out.occurrences[bar].box;
                placed.end = {rightward ? box.x - 1 : box.right() + 1, y};
                placed.text_baseline = {(placed.start.x + placed.end.x) / 2, y - kTextRaise};
                out.messages.push_back(std::move(placed));
                Container call;
                call.index = bar;
                call.caller = m.from;
                call.callee = m.to;
                call.start_y = y;
                call.number = out.messages.back().number;
                stack.push_back(std::move(call));
                cursor = y + kRow;
            } else {
                // No bar opens, so the arrow ends at whatever bar is already open on the target,
                // or at its lifeline, and nothing goes on the stack.
                placed.kind = ZenMessage::Kind::Async;
                placed.end = {edge(m.to, !rightward), y};
                placed.text_baseline = {(placed.start.x + placed.end.x) / 2, y - kTextRaise};
                out.messages.push_back(std::move(placed));
                finish(y);
            }
            break;
        }
        case SequenceEvent::Kind::Deactivate: {
            // Searches from the innermost entry outwards. The bar closes only if the match is on
            // top of the stack, since close_call works on the top entry alone.
            auto call = std::find_if(stack.rbegin(), stack.rend(), [&](const Container& c) {
                return c.kind == Container::Kind::Call && c.callee == event.participant;
            });
            if (call == stack.rend() || call != stack.rbegin())
                break; // the parser closes calls in order; anything else is left open
            // A body ending at 132 gives a bar ending at 150; a bar that starts at 100 and has no
            // body ends at 122.
            close_call(call->has_content ? call->last_end + kBarTail : call->start_y + kEmptyBar);
            break;
        }
        case SequenceEvent::Kind::BlockStart: {
            begin_statement(e, stack.empty() || stack.back().kind == Container::Kind::Frame
                                   ? (n > 0 ? centers[0] : 0)
                                   : edge(stack.back().callee, true));
            ZenFragment frame;
            frame.event = e;
            frame.number = next_number();
            // From cursor 100 the frame's top is at 85.5 and its first row at 142, or at 162 when
            // a condition takes a row of its own.
            double top = cursor - kFrameAbove;
            frame.box.y = top;
            cursor = top + kHeader + kFirstInFrame;
            if (!event.text.empty()) {
                frame.condition_baseline = top + kHeader + kSectionText;
                cursor += kConditionRow;
            }
            Container c;
            c.kind = Container::Kind::Frame;
            c.index = out.fragments.size();
            c.number = frame.number;
            // Acts as if a statement had ended one row above the first, so that a fragment or
            // section without statements still gets a sensible end.
            c.last_end = cursor - kRow;
            out.fragments.push_back(std::move(frame));
            stack.push_back(std::move(c));
            break;
        }
        case SequenceEvent::Kind::BlockSection: {
            if (stack.empty() || stack.back().kind != Container::Kind::Frame)
                break;
            Container& c = stack.back();
            ZenFragment& frame = out.fragments[c.index];
            // With the last statement ending at 100, the line is at 125.5, the section's text at
            // 141 and its first row at 177.
            double line = c.last_end + kSectionGap;
            frame.separators.push_back(line);
            frame.section_labels.push_back(line + kSectionText);
            // Kept by event index so that the block's end can measure it when it sets the frame's
            // width.
            texts[e] = layout_label(event.block == BlockKind::Critical ? event.text
                                                                       : "[" + event.text + "]",
                                    LabelSyntax::Plain, message_font);
            cursor = line + kSectionText + kFirstInSection;
            c.last_end = cursor - kRow;
            // Cleared so that the first statement of a new section in a parallel block does not
            // draw a second line right below the section's own.
            c.section_content = false;
            break;
        }
        case SequenceEvent::Kind::BlockEnd: {
            if (stack.empty() || stack.back().kind != Container::Kind::Frame)
                break;
            // Copied and popped first, because the touch_x and finish calls below are meant for
            // the enclosing entries.
            Container c = stack.back();
            stack.pop_back();
            ZenFragment& frame = out.fragments[c.index];
            double bottom = c.last_end + kFrameTail;
            // Nothing inside touched a lifeline, so the frame falls back to the first column.
            if (c.lo > c.hi && n > 0) {
                c.lo = centers[0] - kFrameLeft;
                c.hi = out.participants[0].box.right() + kFrameRight;
            }
            const SequenceEvent& start = seq.events[frame.event];
            auto name = diagram.frame_names.find(frame.event);
            // The width that the header and section texts ask for. If the content is narrower,
            // only the right edge moves, so the left edge stays where the lifelines put it.
            double needed =
                26 + text_width(name != diagram.frame_names.end() ? name->second : "", tag_font) +
                kCardPadding;
            if (!start.text.empty())
                needed = std::max(needed, text_width("[ " + start.text + " ]", message_font) + 20);
            int depth = 0; // only this fragment's sections, not nested ones
            // Starts after the fragment's own start event, so its own sections are met at depth 0
            // and those of a nested block at 1 or more.
            for (std::size_t s = frame.event + 1; s < e; ++s) {
                SequenceEvent::Kind kind = seq.events[s].kind;
                depth += kind == SequenceEvent::Kind::BlockStart ? 1
                         : kind == SequenceEvent::Kind::BlockEnd ? -1
                                                                 : 0;
                if (kind == SequenceEvent::Kind::BlockSection && depth == 0 && !texts[s].empty())
                    needed = std::max(needed, texts[s].width + 20);
            }
            c.hi = std::max(c.hi, c.lo + needed);
            frame.box = {c.lo, frame.box.y, c.hi - c.lo, bottom - frame.box.y};
            // Keeps nested frames apart: an inner frame from 100 to 300 makes the outer ones reach
            // at least from 90 to 310.
            touch_x(c.lo - kNestInset, c.hi + kNestInset);
            finish(bottom - 0.5);
            break;
        }
        case SequenceEvent::Kind::Note: {
            // A divider: a numbered statement of its own whose number is not shown.
            begin_statement(e, n > 0 ? centers[0] : 0);
            (void)next_number();
            double y = cursor + kDividerDrop;
            out.dividers.push_back(
                {e, y, layout_label(event.note.text, LabelSyntax::Plain, message_font)});
            // From cursor 100 the divider's line is at 105, its row ends at 124 and the next
            // statement is at 156.
            finish(y + kDividerBelow);
            break;
        }
        case SequenceEvent::Kind::Activate:
            break;
        }
    }
    // Each round removes one entry, innermost first. Calls still open get the same bar end as on
    // deactivation, and each end is passed to its parent, so outer bars reach below inner ones.
    // Fragments are only removed.
    while (!stack.empty()) {
        if (stack.back().kind == Container::Kind::Call) {
            Container& call = stack.back();
            close_call(call.has_content ? call.last_end + kBarTail : call.start_y + kEmptyBar);
        } else {
            stack.pop_back();
        }
    }
    // The cursor is already one row beyond the last statement, so lifelines run 32 + 25 = 57 below
    // its end.
    out.lifeline_bottom = cursor + kLifelineTail;

    // Done after the walk because a group reaches down to the bottom of the lifelines. A group
    // without participants has no extent and is left out.
    for (std::size_t b = 0; b < seq.boxes.size(); ++b) {
        const ParticipantBox& box = seq.boxes[b];
        if (box.participants.empty())
            continue;
        double lo = 1e18, hi = -1e18;
        for (std::size_t p : box.participants) {
            lo = std::min(lo, out.participants[p].box.x);
            hi = std::max(hi, out.participants[p].box.right());
        }
        out.groups.push_back({b,
                              {lo - kGroupOverhang, kGroupTop, hi - lo + 2 * kGroupOverhang,
                               out.lifeline_bottom - kGroupTop}});
    }

    // The height is fixed from 0 to the bottom of the lifelines; the items below only set the
    // horizontal extent.
    Rect bounds{0, 0, 0, out.lifeline_bottom};
    bool first = true;
    auto include = [&](double x0, double x1) {
        // The first item replaces the initial x of 0, so content that starts further right does
        // not keep an empty strip on its left.
        if (first) {
            bounds.x = x0;
            bounds.width = x1 - x0;
            first = false;
            return;
        }
        double lo = std::min(bounds.x, x0), hi = std::max(bounds.right(), x1);
        bounds.x = lo;
        bounds.width = hi - lo;
    };
    // Statement numbers stand left of their arrows and fragments.
    const FontStyle number_font{font_size * 0.75, false, false};
    constexpr double kMargin = 11;
    for (const ZenParticipant& card : out.participants)
        include(card.box.x - kMargin, card.box.right() + kMargin);
    // The fragment's number hangs outside its frame on the left, so its text width is counted
    // there.
    for (const ZenFragment& frame : out.fragments)
        include(frame.box.x - 4 - text_width(frame.number, number_font) - 2,
                frame.box.right() + kMargin);
    for (const ZenGroup& group : out.groups)
        include(group.rect.x, group.rect.right());
    for (const ZenMessage& m : out.messages) {
        // A self call's text starts at its baseline x, while other texts are centred on it. At
        // least 30 is reserved for the loop itself when the text is short.
        if (m.kind == ZenMessage::Kind::SelfCall)
            include(m.start.x,
                    std::max(m.start.x + 30, m.text_baseline.x + m.text.width) + kMargin);
        else
            include(m.text_baseline.x - m.text.width / 2 - kMargin,
                    m.text_baseline.x + m.text.width / 2 + kMargin);
        // The number goes left of whichever end is further left, so a leftward arrow is measured
        // from its tip.
        double x = m.kind == ZenMessage::Kind::SelfCall ? m.start.x : std::min(m.start.x, m.end.x);
        include(x - 4 - text_width(m.number, number_font) - 2, x);
    }
    for (const ZenComment& c : out.comments)
        include(c.baseline.x, c.baseline.x + c.text.width + kMargin);
    out.content = bounds;
    return out;
}

// Writes the layout as text, with coordinates rounded to whole units and grouped by kind of
// element rather than in event order. Names are looked up in the diagram, so it has to be the one
// the layout was made from.
std::string dump_zenuml_layout(const ZenumlDiagram& diagram, const ZenumlLayout& layout) {
    const SequenceDiagram& seq = diagram.sequence;
    std::string out;
    char buffer[256];
    auto rect = [&](const Rect& r) {
        std::snprintf(buffer, sizeof buffer, "(%.0f,%.0f %.0fx%.0f)", r.x, r.y, r.width, r.height);
        return std::string(buffer);
    };
    out += "content " + rect(layout.content) + "\n";
    for (const ZenParticipant& card : layout.participants) {
        std::snprintf(buffer, sizeof buffer, " lifeline=%.0f..%.0f%s\n", card.lifeline_top,
                      layout.lifeline_bottom, card.icon ? " icon" : "");
        out +=
            "participant " + seq.participants[card.participant].id + " " + rect(card.box) + buffer;
    }
    // Indexed by the numeric value of ZenMessage::Kind, so the order of these names has to follow
    // that enum.
    const char* kinds[] = {"sync", "async", "return", "create", "self"};
    for (const ZenMessage& m : layout.messages) {
        const Message& source = seq.events[m.event].message;
        std::snprintf(buffer, sizeof buffer, " (%.0f,%.0f)->(%.0f,%.0f) text=(%.0f,%.0f)",
                      m.start.x, m.start.y, m.end.x, m.end.y, m.text_baseline.x, m.text_baseline.y);
        out += std::string(kinds[int(m.kind)]) + " " + m.number + " " +
               seq.participants[source.from].id + "->" + seq.participants[source.to].id + buffer +
               "\n";
    }
    for (const ZenOccurrence& bar : layout.occurrences)
        out += "bar " + seq.participants[bar.participant].id + " " + rect(bar.box) + "\n";
    for (const ZenFragment& frame : layout.fragments) {
        out += "fragment " + frame.number + " " + rect(frame.box);
        // Includes the lines added between statements of a parallel block, not only those of
        // written sections.
        for (double y : frame.separators) {
            std::snprintf(buffer, sizeof buffer, " section=%.0f", y);
            out += buffer;
        }
        out += "\n";
    }
    for (const ZenComment& c : layout.comments) {
        std::snprintf(buffer, sizeof buffer, "comment (%.0f,%.0f)\n", c.baseline.x, c.baseline.y);
        out += buffer;
    }
    for (const ZenDivider& d : layout.dividers) {
        std::snprintf(buffer, sizeof buffer, "divider y=%.0f\n", d.y);
        out += buffer;
    }
    for (const ZenGroup& group : layout.groups)
        out += "group " + rect(group.rect) + "\n";
    return out;
}

} // namespace mermaid
