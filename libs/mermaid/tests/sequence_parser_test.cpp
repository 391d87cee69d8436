/*
 * Turns sequence diagram text into a model and checks it, then lays some of those models out and
 * checks the geometry. Text goes through read_preamble and parse_sequence, which gives either a
 * diagram or a ParseError; the layout tests pass the diagram on to layout_sequence. Single
 * statements are compared as a short description of the first event, and errors by their text,
 * line and column. Tables drive most cases, so a new one is usually a new row.
 */
#include "sequence_parser.h"
#include "source_preamble.h"

#include <gtest/gtest.h>

namespace mermaid {
namespace {

std::variant<SequenceDiagram, ParseError> parse(const std::string& statements) {
    std::string text = "sequenceDiagram\n" + statements;
    Preamble p = read_preamble(text);
    return parse_sequence(p.body, p.keyword_offset);
}

// The switch has no default, which lets compilers warn when a new arrow head is not handled. The
// return after it covers values outside the enumerators.
const char* head_name(ArrowHead head) {
    switch (head) {
    case ArrowHead::None:
        return "none";
    case ArrowHead::Filled:
        return "filled";
    case ArrowHead::Cross:
        return "cross";
    case ArrowHead::Open:
        return "open";
    }
    return "?";
}

// The first event of a one-statement diagram, as text.
std::string first_event(const SequenceDiagram& d) {
    // Returns a visible marker, so a statement that yields no event fails with a readable
    // difference instead of reading an empty list.
    if (d.events.empty())
        return "(none)";
    const SequenceEvent& e = d.events.front();
    // Events hold participants as indices; the id is used here, not the label.
    auto name = [&](std::size_t i) { return d.participants[i].id; };
    switch (e.kind) {
    case SequenceEvent::Kind::Message: {
        const Message& m = e.message;
        // Builds the sender, line style, head, optional marks, receiver and text in that order.
        // "A-->>-B: back" becomes "A dotted filled - B: back". The marks are left out when their
        // flag is false, so an unexpected flag shows up as a difference too.
        return name(m.from) + (m.line == LineStyle::Dotted ? " dotted " : " solid ") +
               head_name(m.head) + (m.both_ends ? " both" : "") + (m.activate_target ? " +" : "") +
               (m.deactivate_source ? " -" : "") + " " + name(m.to) + ": " + m.text;
    }
    case SequenceEvent::Kind::Note: {
        // Indexed by the numeric value of the placement, so these names must stay in the order of
        // its enumerators.
        const char* where[] = {"left of", "right of", "over"};
        // A note on one participant has the same first and last, and then the second name is left
        // out.
        return std::string("note ") + where[int(e.note.placement)] + " " + name(e.note.first) +
               (e.note.last != e.note.first ? "," + name(e.note.last) : "") + ": " + e.note.text;
    }
    case SequenceEvent::Kind::Activate:
        return "activate " + name(e.participant);
    case SequenceEvent::Kind::Deactivate:
        return "deactivate " + name(e.participant);
    case SequenceEvent::Kind::BlockStart:
        return "block " + e.text;
    case SequenceEvent::Kind::BlockSection:
        return "section " + e.text;
    case SequenceEvent::Kind::BlockEnd:
        return "end";
    }
    return "?";
}

struct MessageCase {
    const char* statement;
    const char* event;
};

class SequenceStatements : public ::testing::TestWithParam<MessageCase> {};

TEST_P(SequenceStatements, ParseToTheirEvent) {
    auto result = parse(GetParam().statement);
    // Stops the test on a parse error, as the std::get below would throw.
    ASSERT_TRUE(std::holds_alternative<SequenceDiagram>(result))
        << std::get<ParseError>(result).what;
    EXPECT_EQ(first_event(std::get<SequenceDiagram>(result)), GetParam().event);
}

// A second dash makes the line dotted, and the characters after it choose the head. A plus after
// the arrow activates the receiver, while a minus deactivates the sender, not the participant it
// is written next to. The first arrow and the first colon split the statement, so later ones are
// part of the text. The text may be empty, but the colon is needed.
INSTANTIATE_TEST_SUITE_P(
    Arrows, SequenceStatements,
    ::testing::Values(MessageCase{"A->B: text", "A solid none B: text"},
                      MessageCase{"A-->B: text", "A dotted none B: text"},
                      MessageCase{"A->>B: text", "A solid filled B: text"},
                      MessageCase{"A-->>B: text", "A dotted filled B: text"},
                      MessageCase{"A-xB: text", "A solid cross B: text"},
                      MessageCase{"A--xB: text", "A dotted cross B: text"},
                      MessageCase{"A-)B: text", "A solid open B: text"},
                      MessageCase{"A--)B: text", "A dotted open B: text"},
                      MessageCase{"A<<->>B: text", "A solid filled both B: text"},
                      MessageCase{"A<<-->>B: text", "A dotted filled both B: text"},
                      MessageCase{"A->>+B: go", "A solid filled + B: go"},
                      MessageCase{"A-->>-B: back", "A dotted filled - B: back"},
                      MessageCase{"A->>A: self", "A solid filled A: self"},
                      MessageCase{"Alice Smith->>Bob: spaced ids",
                                  "Alice Smith solid filled Bob: spaced ids"},
                      MessageCase{"A->>B:", "A solid filled B: "},
                      MessageCase{"A->>B: a -> b: c", "A solid filled B: a -> b: c"}));

// A note keeps its participants in the order written, here B before A. The loop needs its body and
// its end to parse, though only its start is compared. The last row shows that a comment line
// yields no event.
INSTANTIATE_TEST_SUITE_P(
    Statements, SequenceStatements,
    ::testing::Values(MessageCase{"Note left of A: hi", "note left of A: hi"},
                      MessageCase{"note right of A: hi", "note right of A: hi"},
                      MessageCase{"Note over B,A: both", "note over B,A: both"},
                      MessageCase{"activate A", "activate A"},
                      MessageCase{"loop Every minute\nA->>B: x\nend", "block Every minute"},
                      MessageCase{"%% only a comment\nA->>B: x", "A solid filled B: x"}));

TEST(SequenceParserTest, ReadsParticipantsBoxesBlocksAndNumbers) {
    // One diagram covers statements that act on each other. The numbering is switched off before
    // the third message, the box closes before S is declared, and L is created and destroyed by
    // the messages that follow those statements.
    auto result = parse(R"(title: Sign in
    box Aqua Front end
    actor U as User
    participant W as Web app
    end
    participant S
    autonumber 10 5
    U->>W: one
    W->>S: two
    autonumber off
    S->>W: three
    alt ok
      W->>U: yes
    else failed
      W->>U: no
    end
    create participant L as Log
    W->>L: start
    destroy L
    W-xL: stop
)");
    ASSERT_TRUE(std::holds_alternative<SequenceDiagram>(result))
        << std::get<ParseError>(result).what;
    const SequenceDiagram& d = std::get<SequenceDiagram>(result);
    EXPECT_EQ(d.title, "Sign in");
    // U, W, S and L, in the order they are declared; the indices below rely on this.
    ASSERT_EQ(d.participants.size(), 4u);
    EXPECT_EQ(d.participants[0].kind, ParticipantKind::Actor);
    EXPECT_EQ(d.participants[0].label, "User");
    EXPECT_EQ(d.participants[1].label, "Web app");
    ASSERT_EQ(d.boxes.size(), 1u);
    // The first word after "box" is read as its colour, and the rest is the title.
    EXPECT_EQ(d.boxes[0].title, "Front end");
    EXPECT_TRUE(d.boxes[0].fill);
    EXPECT_EQ(d.boxes[0].participants, (std::vector<std::size_t>{0, 1}));
    // S is declared after the box has ended, and -1 marks a participant outside any box.
    EXPECT_EQ(d.participants[2].box, -1);
    // Numbering starts at 10 and goes up by 5. The declarations and autonumber statements add no
    // events, so the first three events are the first three messages, and the third has no number
    // because numbering is off by then.
    EXPECT_EQ(d.events[0].message.number, 10);
    EXPECT_EQ(d.events[1].message.number, 15);
    EXPECT_FALSE(d.events[2].message.number);
    const Participant& log = d.participants[3];
    // Both fields are optional event indices, so they are tested before they are dereferenced.
    // They point at the messages after "create" and "destroy", not at those statements.
    ASSERT_TRUE(log.created_by && log.destroyed_by);
    EXPECT_EQ(d.events[*log.created_by].message.text, "start");
    EXPECT_EQ(d.events[*log.destroyed_by].message.text, "stop");
}

struct ErrorCase {
    const char* statements;
    int line;
    int column;
    const char* what;
};

class SequenceErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SequenceErrors, NameLineColumnAndWhatWasExpected) {
    auto result = parse(GetParam().statements);
    // Prints the input if it parses after all, since there is then no error text to show.
    ASSERT_TRUE(std::holds_alternative<ParseError>(result)) << GetParam().statements;
    const ParseError& error = std::get<ParseError>(result);
    EXPECT_EQ(error.what, GetParam().what);
    EXPECT_EQ(error.line, GetParam().line);
    EXPECT_EQ(error.column, GetParam().column);
}

// Positions past the end of a line mean that something is missing: "A->>B" has 5 characters, so
// its error is at column 6. An unclosed loop is reported at the end of the text and names the line
// that opened it. For rect, autonumber and create the message quotes the second word but the
// column is that of the statement, while for a note it is that of the wrong word.
INSTANTIATE_TEST_SUITE_P(
    Cases, SequenceErrors,
    ::testing::Values(
        ErrorCase{"A->>B: ok\n  Hello there", 3, 3,
                  "unexpected token 'Hello', expected a message, a participant, a note or a block"},
        ErrorCase{"A->>B", 2, 6, "unexpected end of line, expected ':' and the message text"},
        ErrorCase{"->>B: x", 2, 1,
                  "unexpected token '->>', expected a participant before the arrow"},
        ErrorCase{"A->>: x", 2, 5, "unexpected token ':', expected a participant after '->>'"},
        ErrorCase{"loop forever\nA->>B: x", 3, 9,
                  "expected 'end' to close the block opened on line 2"},
        ErrorCase{"else nope", 2, 1, "unexpected 'else' outside an 'alt' block"},
        ErrorCase{"end", 2, 1, "unexpected 'end', no block or box is open"},
        ErrorCase{"Note beside A: x", 2, 6,
                  "unexpected token 'beside', expected 'left of', 'right of' or 'over'"},
        ErrorCase{"rect notacolour\nend", 2, 1,
                  "unexpected token 'notacolour', expected a colour after 'rect'"},
        ErrorCase{"autonumber x", 2, 1, "unexpected token 'x', expected a start number or 'off'"},
        ErrorCase{"create thing B", 2, 1,
                  "unexpected token 'thing', expected 'participant' or 'actor'"}));

TEST(SequenceParserTest, LimitsAreNamedInTheError) {
    std::string many;
    // Counts up to and including the limit, so one participant too many is declared. The ids
    // differ, as a repeated one might not count as new.
    for (std::size_t i = 0; i <= kMaxParticipants; ++i)
        many.append("participant p").append(std::to_string(i)).append("\n");
    auto result = parse(many);
    ASSERT_TRUE(std::holds_alternative<ParseError>(result));
    EXPECT_EQ(std::get<ParseError>(result).what,
              "too many participants (at most " + std::to_string(kMaxParticipants) + ")");

    std::string deep;
    // Opens one block more than allowed and closes none. The depth error must therefore come
    // before the complaint about a missing end.
    for (std::size_t i = 0; i <= kMaxBlockDepth; ++i)
        deep += "loop x\n";
    result = parse(deep);
    ASSERT_TRUE(std::holds_alternative<ParseError>(result));
    EXPECT_NE(std::get<ParseError>(result).what.find("nested too deeply"), std::string::npos);
}

} // namespace
} // namespace mermaid

#include "sequence_layout.h"

namespace mermaid {
namespace {

// Gives the input, the default passed to the parser, and the wrap flag and text expected for the
// resulting event.
struct WrapCase {
    const char* statement;
    bool diagram_wraps; // the configured default
    bool wraps;
    const char* text;
};

class SequenceWrap : public ::testing::TestWithParam<WrapCase> {};

// The prefix is taken off the text and wins over the configured default either way.
TEST_P(SequenceWrap, PrefixOrDefaultDecides) {
    const WrapCase& c = GetParam();
    std::string text = std::string("sequenceDiagram\n") + c.statement + "\n";
    Preamble p = read_preamble(text);
    auto result = parse_sequence(p.body, p.keyword_offset, c.diagram_wraps);
    ASSERT_TRUE(std::holds_alternative<SequenceDiagram>(result))
        << std::get<ParseError>(result).what;
    // The bounds-checked at() turns a missing event into an exception that fails the test.
    const SequenceEvent& e = std::get<SequenceDiagram>(result).events.at(0);
    // Messages and notes keep their wrap flag and text in different members, so the kind decides
    // which to compare.
    bool is_note = e.kind == SequenceEvent::Kind::Note;
    EXPECT_EQ(is_note ? e.note.wrap : e.message.wrap, c.wraps);
    EXPECT_EQ(is_note ? e.note.text : e.message.text, c.text);
}

// The prefix is read in upper or lower case, with or without a space after its colon. "wrapped
// text" has no colon after "wrap", so it stays ordinary text and the default applies. Both
// prefixes are tried against the opposite default, because otherwise the default alone could give
// the expected flag.
INSTANTIATE_TEST_SUITE_P(
    Cases, SequenceWrap,
    ::testing::Values(WrapCase{"A->>B: hello", false, false, "hello"},
                      WrapCase{"A->>B: hello", true, true, "hello"},
                      WrapCase{"A->>B: wrap: hello there", false, true, "hello there"},
                      WrapCase{"A->>B:WRAP:hello", false, true, "hello"},
                      WrapCase{"A->>B: nowrap: hello", true, false, "hello"},
                      WrapCase{"A->>B: wrapped text", false, false, "wrapped text"},
                      WrapCase{"Note over A,B: wrap: a note", false, true, "a note"},
                      WrapCase{"Note left of A: nowrap:a note", true, false, "a note"}));

// A wrapped message breaks to fit the room between its actors instead of pushing them apart.
TEST(SequenceLayoutTest, WrappedMessageKeepsActorsClose) {
    const std::string words = "a message long enough to need three or four lines when wrapped";
    // Takes the text through parsing and layout. std::get throws if either step returns an error,
    // which fails the test without further checks here.
    auto laid = [&](const std::string& prefix) {
        std::string text = "sequenceDiagram\nA->>B: " + prefix + words + "\n";
        Preamble p = read_preamble(text);
        SequenceDiagram d = std::get<SequenceDiagram>(parse_sequence(p.body, p.keyword_offset));
        return std::get<SequenceLayout>(layout_sequence(d, 16));
    };
    SequenceLayout plain = laid(""), wrapped = laid("wrap: ");
    ASSERT_EQ(plain.messages.size(), 1u);
    ASSERT_EQ(wrapped.messages.size(), 1u);
    EXPECT_EQ(plain.messages[0].text.lines.size(), 1u);
    EXPECT_GE(wrapped.messages[0].text.lines.size(), 2u);
    // The distance between the centres of the two top boxes is the room a message has between its
    // actors.
    double room = wrapped.actors[1].top.center().x - wrapped.actors[0].top.center().x;
    // Lines may exceed that room by up to 50, so this bounds the wrapping without pinning the
    // exact break points.
    for (const TextLine& line : wrapped.messages[0].text.lines)
        EXPECT_LE(line.width, room + 50);
    // Wrapping trades width for height, so both directions are checked.
    EXPECT_LT(wrapped.bounds.width, plain.bounds.width);
    EXPECT_GT(wrapped.bounds.height, plain.bounds.height);
}

// A self-message's label stands over the loop's start: on the lifeline, or on the edge of the
// activation the loop leaves from; and the frame around it takes the label in.
TEST(SequenceLayoutTest, SelfMessageLabelCentresOnTheLoopStart) {
    // The first message is sent while A is inactive, the second inside an activation and a loop
    // block. This gives one label on the bare lifeline and one at an activation's edge within a
    // frame.
    std::string text = "sequenceDiagram\nA->>A: a rather long self message\nactivate A\n"
                       "loop again\nA->>A: inside\nend\ndeactivate A\n";
    Preamble p = read_preamble(text);
    SequenceDiagram d = std::get<SequenceDiagram>(parse_sequence(p.body, p.keyword_offset));
    SequenceLayout l = std::get<SequenceLayout>(layout_sequence(d, 16));
    ASSERT_EQ(l.messages.size(), 2u);
    // The lifeline runs through the centre of the actor's top box.
    double lifeline = l.actors[0].top.center().x;
    EXPECT_DOUBLE_EQ(l.messages[0].text_center.x, lifeline);
    EXPECT_DOUBLE_EQ(l.messages[1].text_center.x, l.messages[1].start.x);
    // Without this check the one above would also pass if the second loop started on the lifeline
    // as if A were inactive.
    EXPECT_GT(l.messages[1].start.x, lifeline);
    ASSERT_EQ(l.frames.size(), 1u);
    // The label's left edge is its centre minus half its width, and the frame must start there or
    // further left. A label 80 wide centred at 100 needs a frame that starts at 60 or less.
    EXPECT_LE(l.frames[0].box.x, l.messages[1].text_center.x - l.messages[1].text.width / 2);
}

} // namespace
} // namespace mermaid
