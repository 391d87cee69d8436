/*
 * Checks the flowchart parser by running source text through read_preamble and parse_flowchart and
 * comparing the outcome with expected values. Accepted text is mostly flattened into a one-line
 * summary of nodes and edges; subgraphs, styles and edge ids, which the summary leaves out, are
 * read from the model directly. Rejected text is checked for line, column and message. Further
 * tests feed malformed text that must still return, and text that goes one past a size limit.
 */
#include "flowchart_parser.h"
#include "source_preamble.h"

#include <gtest/gtest.h>

namespace mermaid {
namespace {

// The switch has no default, so compilers that warn about unhandled enumerators can point here
// when EdgeStroke grows; until then a new value prints as '?'.
const char* stroke_name(EdgeStroke s) {
    switch (s) {
    case EdgeStroke::Normal:
        return "normal";
    case EdgeStroke::Thick:
        return "thick";
    case EdgeStroke::Dotted:
        return "dotted";
    case EdgeStroke::Invisible:
        return "invisible";
    }
    return "?";
}

// An open end leaves no mark in the summary: 'A --- B' reads A-normal1->B, while 'A-->B' reads
// A-normal>1->B.
const char* end_name(EdgeEnd e) {
    switch (e) {
    case EdgeEnd::None:
        return "";
    case EdgeEnd::Arrow:
        return ">";
    case EdgeEnd::Circle:
        return "o";
    case EdgeEnd::Cross:
        return "x";
    }
    return "?";
}

// "A[rect:Start] B[rhombus:Is it?] | A-normal>1->B 'label'"
std::string summary(const Flowchart& chart) {
    // Nodes and edges are written in the order the model stores them, so comparing the result also
    // pins both orders.
    std::string out;
    for (const FlowNode& node : chart.nodes) {
        out += node.id + "[" + shape_name(node.shape) + ":" + node.label.text +
               (node.label.syntax == LabelSyntax::Markdown ? ":md" : "") + "] ";
    }
    out += "|";
    for (const FlowEdge& edge : chart.edges) {
        // The hyphen after the source and the '->' before the target are fixed separators, not
        // arrowheads. For 'A<-->B' the pieces are A, '-', start '>', normal, end '>', length 1,
        // '->' and B, giving A->normal>1->B.
        out += " " + edge.from + "-" + end_name(edge.start) + stroke_name(edge.stroke) +
               end_name(edge.end) + std::to_string(edge.length) + "->" + edge.to;
        if (!edge.label.text.empty())
            out += " '" + edge.label.text + "'";
    }
    return out;
}

// The preamble has to be read first, since it supplies the body and the keyword offset. Callers
// must test which alternative came back, because std::get throws on the wrong one.
std::variant<Flowchart, ParseError> parse(const std::string& text) {
    Preamble p = read_preamble(text);
    return parse_flowchart(p.body, p.keyword_offset);
}

struct StatementCase {
    const char* statements; // after "flowchart TD\n"
    const char* summary;
};

class FlowchartStatements : public ::testing::TestWithParam<StatementCase> {};

// GoogleTest evaluates the streamed message only when the assertion fails, so reading the
// ParseError there does not throw for a chart that parsed.
TEST_P(FlowchartStatements, ParseToTheirModel) {
    auto result = parse(std::string("flowchart TD\n") + GetParam().statements);
    ASSERT_TRUE(std::holds_alternative<Flowchart>(result))
        << std::get<ParseError>(result).what << " on line " << std::get<ParseError>(result).line;
    EXPECT_EQ(summary(std::get<Flowchart>(result)), GetParam().summary);
}

// The bracket forms overlap, so the longest opening has to win: '(((' before '((' before '('. With
// slashes the closing mark decides too: '/' at both ends is a parallelogram, '/' then '\' a
// trapezoid. A node without label text takes its id as label. In the last row the bare second
// mention of A must not replace the label First.
INSTANTIATE_TEST_SUITE_P(
    Shapes, FlowchartStatements,
    ::testing::Values(StatementCase{"A", "A[rect:A] |"}, StatementCase{"A[Text]", "A[rect:Text] |"},
                      StatementCase{"A(Round)", "A[rounded:Round] |"},
                      StatementCase{"A([Stadium])", "A[stadium:Stadium] |"},
                      StatementCase{"A[[Sub]]", "A[subroutine:Sub] |"},
                      StatementCase{"A[(Db)]", "A[cylinder:Db] |"},
                      StatementCase{"A((Circle))", "A[circle:Circle] |"},
                      StatementCase{"A(((Double)))", "A[double-circle:Double] |"},
                      StatementCase{"A>Flag]", "A[asymmetric:Flag] |"},
                      StatementCase{"A{Choice}", "A[rhombus:Choice] |"},
                      StatementCase{"A{{Hex}}", "A[hexagon:Hex] |"},
                      StatementCase{"A[/Lean right/]", "A[parallelogram:Lean right] |"},
                      StatementCase{"A[\\Lean left\\]", "A[parallelogram-alt:Lean left] |"},
                      StatementCase{"A[/Trap\\]", "A[trapezoid:Trap] |"},
                      StatementCase{"A[\\Inv/]", "A[trapezoid-alt:Inv] |"},
                      StatementCase{"A[\"Quoted [with] (brackets)\"]",
                                    "A[rect:Quoted [with] (brackets)] |"},
                      StatementCase{"A[\"`**Md**`\"]", "A[rect:**Md**:md] |"},
                      StatementCase{"A@{ shape: cyl, label: \"Store\" }", "A[cylinder:Store] |"},
                      StatementCase{"A@{ shape: diamond }", "A[rhombus:A] |"},
                      StatementCase{"A@{shape: sm-circ}", "A[small-circle:A] |"},
                      StatementCase{"node-1[Dash id]", "node-1[rect:Dash id] |"},
                      StatementCase{"A[First] --> A", "A[rect:First] | A-normal>1->A"}));

// Length is 1 for the shortest form and grows with each extra character: '--->' is 2, '====>' is
// 3, and '-..->' is 2 by its dots. The letter in 'A--oB' is a circle end, but in 'A-->oNode' the
// arrow is already complete, so the o belongs to the node id. '&' expands to one edge per pair,
// the first source's edges coming first. The class in ':::hot' does not show in the summary; that
// row checks that the link after it still parses.
INSTANTIATE_TEST_SUITE_P(
    Links, FlowchartStatements,
    ::testing::Values(
        StatementCase{"A-->B", "A[rect:A] B[rect:B] | A-normal>1->B"},
        StatementCase{"A --- B", "A[rect:A] B[rect:B] | A-normal1->B"},
        StatementCase{"A-.->B", "A[rect:A] B[rect:B] | A-dotted>1->B"},
        StatementCase{"A-.-B", "A[rect:A] B[rect:B] | A-dotted1->B"},
        StatementCase{"A==>B", "A[rect:A] B[rect:B] | A-thick>1->B"},
        StatementCase{"A===B", "A[rect:A] B[rect:B] | A-thick1->B"},
        StatementCase{"A--oB", "A[rect:A] B[rect:B] | A-normalo1->B"},
        StatementCase{"A--xB", "A[rect:A] B[rect:B] | A-normalx1->B"},
        StatementCase{"A<-->B", "A[rect:A] B[rect:B] | A->normal>1->B"},
        StatementCase{"A o--o B", "A[rect:A] B[rect:B] | A-onormalo1->B"},
        StatementCase{"A x--x B", "A[rect:A] B[rect:B] | A-xnormalx1->B"},
        StatementCase{"A ~~~ B", "A[rect:A] B[rect:B] | A-invisible1->B"},
        StatementCase{"A ---> B", "A[rect:A] B[rect:B] | A-normal>2->B"},
        StatementCase{"A ----> B", "A[rect:A] B[rect:B] | A-normal>3->B"},
        StatementCase{"A -..-> B", "A[rect:A] B[rect:B] | A-dotted>2->B"},
        StatementCase{"A ====> B", "A[rect:A] B[rect:B] | A-thick>3->B"},
        StatementCase{"A -- text --> B", "A[rect:A] B[rect:B] | A-normal>1->B 'text'"},
        StatementCase{"A -- text ---> B", "A[rect:A] B[rect:B] | A-normal>2->B 'text'"},
        StatementCase{"A -- open text --- B", "A[rect:A] B[rect:B] | A-normal1->B 'open text'"},
        StatementCase{"A == bold ==> B", "A[rect:A] B[rect:B] | A-thick>1->B 'bold'"},
        StatementCase{"A -. dots .-> B", "A[rect:A] B[rect:B] | A-dotted>1->B 'dots'"},
        StatementCase{"A -->|pipe| B", "A[rect:A] B[rect:B] | A-normal>1->B 'pipe'"},
        StatementCase{"A ---|\"quoted\"| B", "A[rect:A] B[rect:B] | A-normal1->B 'quoted'"},
        StatementCase{"A --> B --> C",
                      "A[rect:A] B[rect:B] C[rect:C] | A-normal>1->B B-normal>1->C"},
        StatementCase{"A & B --> C & D",
                      "A[rect:A] B[rect:B] C[rect:C] D[rect:D] | A-normal>1->C A-normal>1->D "
                      "B-normal>1->C B-normal>1->D"},
        StatementCase{"A-->B;B-->C", "A[rect:A] B[rect:B] C[rect:C] | A-normal>1->B B-normal>1->C"},
        StatementCase{"A-->B %% comment\n%% B-->C", "A[rect:A] B[rect:B] | A-normal>1->B"},
        StatementCase{"A:::hot --> B", "A[rect:A] B[rect:B] | A-normal>1->B"},
        StatementCase{"A-->oNode", "A[rect:A] oNode[rect:oNode] | A-normal>1->oNode"}));

// Subgraphs are stored in the order they open, so outer is 0, inner 1 and the titled one 2. The
// edges are A to B as 0 and A to inner as 1.
TEST(FlowchartParserTest, ReadsDirectionSubgraphsAndStyles) {
    auto result = parse(R"(graph LR
    subgraph outer [Outer title]
        A --> B
        subgraph inner
            direction RL
            C
        end
    end
    subgraph "Only a title"
        D
    end
    A --> inner
    classDef hot fill:#f96,stroke:rgb(1,2,3),stroke-width:4px,stroke-dasharray: 5 5
    class A,B hot
    style C fill:#00ff00,color:white
    linkStyle 0,1 stroke:red
    linkStyle default stroke-width:3px
    click A callback "tip"
)");
    ASSERT_TRUE(std::holds_alternative<Flowchart>(result)) << std::get<ParseError>(result).what;
    const Flowchart& chart = std::get<Flowchart>(result);
    EXPECT_EQ(chart.direction, FlowDirection::LeftRight);
    ASSERT_EQ(chart.subgraphs.size(), 3u);
    EXPECT_EQ(chart.subgraphs[0].id, "outer");
    EXPECT_EQ(chart.subgraphs[0].title.text, "Outer title");
    // Only direct members are listed: C belongs to inner and is absent here.
    EXPECT_EQ(chart.subgraphs[0].members, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(chart.subgraphs[1].parent, 0);
    EXPECT_EQ(chart.subgraphs[1].members, (std::vector<std::string>{"C"}));
    // A direction statement inside a subgraph applies to that subgraph; the chart itself keeps LR,
    // as checked above.
    EXPECT_EQ(chart.subgraphs[1].direction, FlowDirection::RightLeft);
    EXPECT_EQ(chart.subgraphs[2].title.text, "Only a title");
    EXPECT_EQ(chart.edges.back().to, "inner");
    EXPECT_FALSE(chart.node_index.contains("inner")); // names the subgraph, not a new node
    const StyleProps& hot = chart.class_defs.at("hot");
    // Three-digit colours double each digit, so f96 becomes ff9966.
    EXPECT_EQ(format_color(*hot.fill), "#ff9966");
    EXPECT_EQ(format_color(*hot.stroke), "#010203");
    EXPECT_EQ(hot.stroke_width, 4);
    EXPECT_EQ(hot.dash, "5 5");
    EXPECT_EQ(chart.nodes[chart.node_index.at("B")].classes, (std::vector<std::string>{"hot"}));
    EXPECT_EQ(format_color(*chart.nodes[chart.node_index.at("C")].style.color), "#ffffff");
    // linkStyle numbers edges from zero in the order they are written, so '0,1' covers both edges
    // here.
    EXPECT_TRUE(chart.edges[0].style.stroke && chart.edges[1].style.stroke);
    EXPECT_EQ(chart.default_link_style->stroke_width, 3);
}

// The mention inside the subgraph settles membership: the later a1-->b1 neither removes a1 nor
// adds b1.
TEST(FlowchartParserTest, NodeMentionedLaterAtTopLevelStaysInItsSubgraph) {
    auto result = parse("flowchart TD\nsubgraph one\n  a1-->a2\nend\na1-->b1\n");
    ASSERT_TRUE(std::holds_alternative<Flowchart>(result));
    EXPECT_EQ(std::get<Flowchart>(result).subgraphs[0].members,
              (std::vector<std::string>{"a1", "a2"}));
}

struct ErrorCase {
    const char* text;
    int line;
    int column;
    const char* what;
};

class FlowchartErrors : public ::testing::TestWithParam<ErrorCase> {};

// The message is compared in full, so any rewording in the parser must be carried over to the
// table.
TEST_P(FlowchartErrors, NameLineColumnAndWhatWasExpected) {
    auto result = parse(GetParam().text);
    ASSERT_TRUE(std::holds_alternative<ParseError>(result)) << GetParam().text;
    const ParseError& error = std::get<ParseError>(result);
    EXPECT_EQ(error.line, GetParam().line) << error.what;
    EXPECT_EQ(error.column, GetParam().column) << error.what;
    EXPECT_EQ(error.what, GetParam().what);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlowchartErrors,
    ::testing::Values(
        ErrorCase{"flowchart TD\nA-->B\nC --> --> D", 3, 7,
                  "unexpected token '-->', expected a node"},
        ErrorCase{"flowchart XY\nA", 1, 11,
                  "unexpected token 'XY', expected a direction (TB, TD, BT, LR or RL)"},
        ErrorCase{"graph TD\nA[unclosed\nB", 2, 11, "unexpected end of line, expected ']'"},
        ErrorCase{"graph TD\nA B", 2, 3,
                  "unexpected token 'B', expected a link, '&', ';' or a new line"},
        ErrorCase{"graph TD\nA -->", 2, 6, "unexpected end of line, expected a node"},
        ErrorCase{"graph TD\nA -- text B", 2, 3,
                  "unexpected token '--', expected a complete link such as '-->'"},
        ErrorCase{"graph TD\nA -->|text B", 2, 6, "unterminated link text, expected '|'"},
        ErrorCase{"graph TD\nA[\"open string]", 2, 3, "unterminated string, expected '\"'"},
        ErrorCase{"graph TD\nend", 2, 1, "unexpected 'end', no subgraph is open"},
        ErrorCase{"graph TD\nsubgraph S\nA\n", 4, 1, "expected 'end' to close subgraph 'S'"},
        ErrorCase{"graph TD\nA@{ shape: blob }", 2, 2, "unknown shape 'blob'"},
        ErrorCase{"graph TD\nA-->B\nlinkStyle 5 stroke:red", 3, 23,
                  "linkStyle refers to link 5, but there are only 1 links"},
        ErrorCase{"graph TD\nA:::", 2, 5,
                  "unexpected end of line, expected a class name after ':::'"}));

// Inputs that once kept the parser looping; each must simply give an answer.
TEST(FlowchartParserTest, MalformedInputsTerminate) {
    for (const char* text : {"flowchart TD\nA@{ k\": \"v }", "flowchart TD\nA@{ label: \"x }\"",
                             "flowchart TD\nA -- \"text --> B", "flowchart TD\nA---|\n"}) {
        auto result = parse(text);
        // Either alternative is accepted; a variant has another index only when it is valueless
        // after an exception. What matters is that parse returns, because an endless loop would
        // hang before this line.
        EXPECT_TRUE(result.index() == 0 || result.index() == 1) << text;
    }
}

TEST(FlowchartParserTest, LimitsAreNamedInTheError) {
    std::string text = "graph TD\n";
    // The loop includes kMaxNodes itself, which makes one node more than allowed, the smallest
    // count that must be refused.
    for (std::size_t i = 0; i <= kMaxNodes; ++i)
        text.append("n").append(std::to_string(i)).append("\n");
    auto result = parse(text);
    ASSERT_TRUE(std::holds_alternative<ParseError>(result));
    EXPECT_EQ(std::get<ParseError>(result).what,
              "too many nodes (at most " + std::to_string(kMaxNodes) + ")");

    std::string nested = "graph TD\n";
    // These subgraphs are not closed, so the depth check has to fire while reading, before a
    // missing 'end' would be reported.
    for (std::size_t i = 0; i <= kMaxSubgraphDepth; ++i)
        nested.append("subgraph s").append(std::to_string(i)).append("\n");
    result = parse(nested);
    ASSERT_TRUE(std::holds_alternative<ParseError>(result));
    EXPECT_NE(std::get<ParseError>(result).what.find("nested too deeply"), std::string::npos);

    // One byte over the limit, with the closing bracket present, so that length is the reason for
    // the refusal.
    std::string long_label = "graph TD\nA[" + std::string(kMaxLabelBytes + 1, 'x') + "]";
    result = parse(long_label);
    ASSERT_TRUE(std::holds_alternative<ParseError>(result));
    EXPECT_NE(std::get<ParseError>(result).what.find("label is too long"), std::string::npos);
}

} // namespace
} // namespace mermaid

namespace mermaid {
namespace {

// Edge ids name an edge for a later attribute block; that block must not make a node, and
// "id@{" after a node is still the node's own shape block.
TEST(FlowchartParserTest, EdgeIdsAndTheirAttributeBlocks) {
    // e1 sits on a link that '&' expands to two edges, e2 on a link with a label and a shaped
    // target, and e3 on no link at all, so its block falls back to declaring a plain node.
    auto result = parse("flowchart LR\n"
                        "  A e1@--> B & C\n"
                        "  B e2@-.->|maybe| D@{ shape: rounded }\n"
                        "  e1@{ animate: true }\n"
                        "  e2@{ animation: slow, curve: linear }\n"
                        "  e3@{ animate: true }\n");
    ASSERT_TRUE(std::holds_alternative<Flowchart>(result)) << std::get<ParseError>(result).what;
    const Flowchart& chart = std::get<Flowchart>(result);
    EXPECT_EQ(summary(chart), "A[rect:A] B[rect:B] C[rect:C] D[rounded:D] e3[rect:e3] |"
                              " A-normal>1->B A-normal>1->C B-dotted>1->D 'maybe'");
    ASSERT_EQ(chart.edges.size(), 3u);
    EXPECT_EQ(chart.edges[0].id, "e1");
    EXPECT_TRUE(chart.edges[0].animate);
    EXPECT_EQ(chart.edges[1].id, ""); // one id names one edge
    EXPECT_FALSE(chart.edges[1].animate);
    EXPECT_EQ(chart.edges[2].id, "e2");
    // 'animation: slow' turns animation on just as 'animate: true' does.
    EXPECT_TRUE(chart.edges[2].animate);
}

} // namespace
} // namespace mermaid
