/*
 * Feeds short state diagram texts to the parser and compares the resulting model, or the error,
 * with what is expected. Each text goes through the same path as a real diagram: a keyword line is
 * put in front, the preamble is read, and its body and keyword offset are handed to the parser.
 * For plain statements the model is flattened into one line of text, so a table of cases can cover
 * nesting, regions and state kinds. Details that this line leaves out, such as directions, notes,
 * classes and descriptions, are read from the model directly. Error cases compare the message
 * together with its line and column.
 */
#include "source_preamble.h"
#include "state_parser.h"

#include <gtest/gtest.h>

namespace mermaid {
namespace {

std::variant<StateDiagram, ParseError> parse(const std::string& statements,
                                             const char* keyword = "stateDiagram-v2") {
    std::string text = std::string(keyword) + "\n" + statements;
    Preamble p = read_preamble(text);
    return parse_state_diagram(p.body, p.keyword_offset);
}

const char* kind_name(StateKind kind) {
    switch (kind) {
    case StateKind::Normal:
        return "";
    case StateKind::Start:
        return "start";
    case StateKind::End:
        return "end";
    case StateKind::Choice:
        return "choice";
    case StateKind::Fork:
        return "fork";
    case StateKind::Join:
        return "join";
    }
    // Reached only by a value without a case above, so a new kind shows up as "?" in the summary
    // instead of passing for a normal state.
    return "?";
}

// "A B(start) | A->B 'label'" with composite members as "P/A" and regions as "P#1/A".
std::string summary(const StateDiagram& d) {
    // Only the direct parent is written, so x inside Inner inside Outer becomes "Inner/x". The
    // first region has no mark and the second is "#1". Start and end states are written as "*"
    // plus their kind, not by id, which keeps the ids given to them out of the expected texts.
    auto name = [&](std::size_t i) {
        const StateNode& node = d.states[i];
        std::string out;
        // A negative parent marks a state at the top level, and must be ruled out before it is
        // used as an index.
        if (node.parent >= 0) {
            out = d.states[node.parent].id;
            if (node.region > 0)
                out += "#" + std::to_string(node.region);
            out += "/";
        }
        out += node.kind == StateKind::Start || node.kind == StateKind::End ? "*" : node.id;
        if (node.kind != StateKind::Normal)
            out += std::string("(") + kind_name(node.kind) + ")";
        return out;
    };
    std::string out;
    // Each state is followed by a space and each transition is preceded by one, so a text without
    // transitions ends in "|" with nothing after it.
    for (std::size_t i = 0; i < d.states.size(); ++i)
        out += name(i) + " ";
    out += "|";
    for (const StateTransition& t : d.transitions) {
        out += " " + name(t.from) + "->" + name(t.to);
        if (!t.label.empty())
            out += " '" + t.label + "'";
    }
    return out;
}

struct StatementCase {
    const char* statements;
    const char* expected;
};

class StateStatements : public ::testing::TestWithParam<StatementCase> {};

TEST_P(StateStatements, ReadStatesAndTransitions) {
    auto parsed = parse(GetParam().statements);
    // The message is evaluated only when the assertion fails, so std::get<ParseError> is not
    // called on a successful parse.
    ASSERT_TRUE(std::holds_alternative<StateDiagram>(parsed)) << std::get<ParseError>(parsed).what;
    EXPECT_EQ(summary(std::get<StateDiagram>(parsed)), GetParam().expected);
}

// States are listed in the order they first appear. "[*]" is a start when it is the source and an
// end when it is the target, so "[*] --> Still" and "Still --> [*]" give two separate states
// around Still. Lines the parser accepts but that add nothing to the summary, such as scale,
// comments or accDescr, must leave no state behind, even when they contain an arrow.
INSTANTIATE_TEST_SUITE_P(
    Cases, StateStatements,
    ::testing::Values(
        StatementCase{"[*] --> Still\nStill --> [*]", "*(start) Still *(end) | *(start)->Still "
                                                      "Still->*(end)"},
        StatementCase{"A --> B : go\nB-->A:back", "A B | A->B 'go' B->A 'back'"},
        StatementCase{"A:::hot --> B", "A B | A->B"},
        // Every composite state has its own start and end.
        StatementCase{"[*] --> P\nstate P {\n[*] --> a\na --> [*]\n}\nP --> [*]",
                      "*(start) P P/*(start) P/a P/*(end) *(end) | *(start)->P "
                      "P/*(start)->P/a P/a->P/*(end) P->*(end)"},
        // And so does each concurrent region.
        StatementCase{"state P {\n[*] --> a\n--\n[*] --> b\n}",
                      "P P/*(start) P/a P#1/*(start) P#1/b | P/*(start)->P/a "
                      "P#1/*(start)->P#1/b"},
        StatementCase{"state c <<choice>>\nstate f <<fork>>\nstate j <<join>>",
                      "c(choice) f(fork) j(join) |"},
        StatementCase{"state Outer {\nstate Inner {\nx\n}\n}", "Outer Outer/Inner Inner/x |"},
        StatementCase{"s1\nhide empty description\nscale 300 width", "s1 |"},
        StatementCase{"%% a comment\nA --> B %% and another\n  %%{init: {}}%%", "A B | A->B"},
        StatementCase{"accTitle: States\naccDescr {\nnot --> a transition\n}\nA --> B",
                      "A B | A->B"}));

TEST(StateParser, DescriptionsLabelsNotesAndStyles) {
    auto parsed = parse(R"(direction LR
state "Waiting for input" as Wait
Wait : first
s2 : one : with a colon
state s3 : described
note right of Wait : on the right
note left of s2
    two
    lines
end note
classDef bad fill:#f00,color:white
class Wait,s2 bad
style s3 fill:#0f0
)");
    ASSERT_TRUE(std::holds_alternative<StateDiagram>(parsed)) << std::get<ParseError>(parsed).what;
    const auto& d = std::get<StateDiagram>(parsed);
    EXPECT_EQ(d.direction, FlowDirection::LeftRight);
    const StateNode& wait = d.states[d.state_index.at("Wait")];
    // The quoted name and the later description are kept apart: "Wait : first" adds to the
    // descriptions and does not replace the label.
    EXPECT_EQ(wait.label, "Waiting for input");
    EXPECT_EQ(wait.descriptions, std::vector<std::string>{"first"});
    EXPECT_EQ(wait.classes, std::vector<std::string>{"bad"});
    // Only the first colon divides the id from the text, so later colons stay in the description.
    EXPECT_EQ(d.states[d.state_index.at("s2")].descriptions,
              std::vector<std::string>{"one : with a colon"});
    EXPECT_EQ(d.states[d.state_index.at("s3")].descriptions, std::vector<std::string>{"described"});
    EXPECT_TRUE(d.states[d.state_index.at("s3")].style.fill.has_value());
    // Notes keep their source order, which the indexes below rely on.
    ASSERT_EQ(d.notes.size(), 2u);
    EXPECT_FALSE(d.notes[0].left);
    EXPECT_EQ(d.notes[0].text, "on the right");
    EXPECT_TRUE(d.notes[1].left);
    // The indentation of a block note is dropped and its lines are joined by a newline, with none
    // at the end.
    EXPECT_EQ(d.notes[1].text, "two\nlines");
    EXPECT_EQ(d.notes[1].target, d.state_index.at("s2"));
}

TEST(StateParser, CompositeDirectionsAndClassListsStayWithTheirStates) {
    auto parsed = parse(R"(state Outer {
    direction LR
    state Inner {
        direction BT
        x
    }
}
classDef hot fill:#f00
class Outer, x hot
class later hot
class ghost hot
later --> x
)");
    ASSERT_TRUE(std::holds_alternative<StateDiagram>(parsed)) << std::get<ParseError>(parsed).what;
    const auto& d = std::get<StateDiagram>(parsed);
    // Neither nested direction reaches the diagram, which keeps the top-down default.
    EXPECT_EQ(d.direction, FlowDirection::TopDown);
    using Directions = std::vector<std::optional<FlowDirection>>;
    // A composite without dividers has one region and so one entry, while x, which is not a
    // composite, has none.
    EXPECT_EQ(d.states[d.state_index.at("Outer")].directions, Directions{FlowDirection::LeftRight});
    EXPECT_EQ(d.states[d.state_index.at("Inner")].directions, Directions{FlowDirection::BottomUp});
    EXPECT_TRUE(d.states[d.state_index.at("x")].directions.empty());
    // Spaces after the commas still list states; a class for a state not yet written waits for
    // it, and one for a state never written draws no state.
    for (const char* id : {"Outer", "x", "later"})
        EXPECT_EQ(d.states[d.state_index.at(id)].classes, std::vector<std::string>{"hot"}) << id;
    EXPECT_FALSE(d.state_index.contains("ghost"));
    // An id with the comma attached would mean that "Outer, x" had been split at the space only.
    EXPECT_FALSE(d.state_index.contains("Outer,"));
}

// Each concurrent region keeps the direction written in it.
TEST(StateParser, RegionsHaveTheirOwnDirections) {
    // The list has one entry for each region, in order, and an empty one holds the place of a
    // region without a direction, so that entry n belongs to region n. In the last region the
    // direction follows e and still applies to the whole region.
    auto parsed = parse("state P {\na --> b\n--\ndirection LR\nc --> d\n--\ne\ndirection BT\n}");
    ASSERT_TRUE(std::holds_alternative<StateDiagram>(parsed)) << std::get<ParseError>(parsed).what;
    const auto& d = std::get<StateDiagram>(parsed);
    EXPECT_EQ(d.states[d.state_index.at("P")].directions,
              (std::vector<std::optional<FlowDirection>>{std::nullopt, FlowDirection::LeftRight,
                                                         FlowDirection::BottomUp}));
}

// Only the keyword differs between the two texts, so equal summaries show that it has no effect on
// the states and transitions read.
TEST(StateParser, FirstVersionKeywordReadsTheSame) {
    auto v1 = parse("[*] --> A\nA --> [*]", "stateDiagram");
    auto v2 = parse("[*] --> A\nA --> [*]");
    ASSERT_TRUE(std::holds_alternative<StateDiagram>(v1));
    EXPECT_EQ(summary(std::get<StateDiagram>(v1)), summary(std::get<StateDiagram>(v2)));
}

struct ErrorCase {
    const char* statements;
    const char* what;
    int line;
    int column;
};

class StateErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(StateErrors, NameWhatWasExpectedAndWhere) {
    auto parsed = parse(GetParam().statements);
    ASSERT_TRUE(std::holds_alternative<ParseError>(parsed)) << GetParam().statements;
    const ParseError& error = std::get<ParseError>(parsed);
    EXPECT_EQ(error.what, GetParam().what);
    EXPECT_EQ(error.line, GetParam().line);
    EXPECT_EQ(error.column, GetParam().column);
}

// Where the text ends too early, the position is just past its last character: "A -->" has 5
// characters and reports column 6. Otherwise it is the start of the offending token, so "state x
// <<loop>>" reports column 11, where "loop" begins after the two brackets.
INSTANTIATE_TEST_SUITE_P(
    Cases, StateErrors,
    ::testing::Values(
        ErrorCase{"A --> B\nA -> B", "unexpected token '->', expected '-->', ':' or a new line", 3,
                  3},
        ErrorCase{"A -->", "unexpected end of line, expected a state", 2, 6},
        ErrorCase{"state P {\nA", "expected '}' to close state 'P'", 3, 2},
        ErrorCase{"--", "unexpected token '--', regions can only divide a composite state", 2, 1},
        ErrorCase{"state P {\nstate P {\n}\n}", "state 'P' cannot contain itself", 3, 7},
        ErrorCase{"state x <<loop>>", "unexpected token 'loop', expected choice, fork or join", 2,
                  11},
        ErrorCase{"note right of A\ntext", "expected 'end note' to close the note", 3, 5},
        ErrorCase{"note over A : x", "unexpected token 'over', expected 'left of' or 'right of'", 2,
                  6},
        ErrorCase{"[*] : nothing", "unexpected token ':', expected '-->'", 2, 5}));

TEST(StateParser, DeepNestingIsRefusedWithTheLimit) {
    std::string text;
    // The loop includes the limit itself, so it opens one level more than is allowed.
    for (std::size_t i = 0; i <= kMaxSubgraphDepth; ++i)
        text += "state S" + std::to_string(i) + " {\n";
    auto parsed = parse(text);
    ASSERT_TRUE(std::holds_alternative<ParseError>(parsed));
    // The message is searched for the constant rather than compared whole, so changing the limit
    // needs no change here.
    EXPECT_NE(std::get<ParseError>(parsed).what.find(std::to_string(kMaxSubgraphDepth)),
              std::string::npos);
}

} // namespace
} // namespace mermaid
