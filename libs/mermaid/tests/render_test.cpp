/*
 * Passes diagram text to the library's render() and inspects the Result, which holds either an SVG
 * string or an error with a message and a line. A table covers the error messages; the tests after
 * it look for colours, labels and sizes in the SVG text to show that settings written in a diagram
 * reach the drawing. The last tests only require that large or unusual graphs render at all. No
 * state is shared between tests, and ok() is normally asserted before the SVG or the error is
 * read.
 */
#include "test_support.h"

#include <mermaid/mermaid.h>

#include <gtest/gtest.h>

#include <random>

namespace mermaid {
namespace {

// The message is compared whole, so any change of wording has to be repeated here. A line of 0
// stands for errors that belong to no line, such as those for empty text. The unnamed namespace
// lets other test files define their own ErrorCase without a clash.
struct ErrorCase {
    const char* text;
    const char* message;
    int line;
};

class RenderErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RenderErrors, GiveTheUsersMessage) {
    Result result = render(GetParam().text);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, GetParam().message);
    EXPECT_EQ(result.error().line, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderErrors,
    ::testing::Values(
        ErrorCase{"", "No diagram type detected: the text is empty", 0},
        ErrorCase{"%% just a comment\n", "No diagram type detected: the text is empty", 0},
        ErrorCase{"\nflowchar TD\nA-->B",
                  "No diagram type detected for \"flowchar\" on line 2: expected a diagram keyword "
                  "such as flowchart or sequenceDiagram",
                  2},
        ErrorCase{
            "Flowchart TD\nA-->B",
            "No diagram type detected for \"Flowchart\" on line 1: expected a diagram keyword "
            "such as flowchart or sequenceDiagram",
            1},
        ErrorCase{"flowchart TD\nA-->B\nC --> --> D",
                  "Parse error on line 3: unexpected token '-->', expected a node", 3},
        ErrorCase{
            "---\ntitle: x\n---\nsequenceDiagram\nA->>B hi",
            "Parse error on line 5: unexpected end of line, expected ':' and the message text", 5},
        ErrorCase{"sequenceDiagram\nA->>B: x\ndeactivate B",
                  "Parse error on line 3: trying to deactivate an inactive participant (B)", 3},
        ErrorCase{"sequenceDiagram\n%% nobody\n", "The sequence diagram has no participants", 1}));

TEST(RenderTest, TooLongTextIsRefusedWithTheLimit) {
    // The 15 bytes before the filling put the text just over the limit. The filling is one long
    // comment, so it adds length but no statement that could fail for another reason.
    std::string text = "flowchart TD\n%%" + std::string(kMaxTextBytes, 'x');
    Result result = render(text);
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().message.find("too long"), std::string::npos);
    // The number is taken from the constant, so the limit can change without an edit here.
    EXPECT_NE(result.error().message.find(std::to_string(kMaxTextBytes)), std::string::npos);
}

TEST(RenderTest, ThemeInTheTextWinsOverTheCallers) {
    const char* text = "%%{init: {\"theme\": \"dark\"}}%%\nflowchart TD\nA-->B";
    // The caller asks for the default theme while the text asks for dark; the dark fill in the
    // result shows which of them won.
    Result asked_light = render(text, RenderOptions{Theme::Default, default_layout_options()});
    ASSERT_TRUE(asked_light.ok());
    EXPECT_NE(asked_light.svg().find("#1f2020"), std::string::npos); // dark node fill
    Result plain_dark = render("flowchart TD\nA-->B", RenderOptions{dark_theme(), {}});
    ASSERT_TRUE(plain_dark.ok());
    EXPECT_NE(plain_dark.svg().find("#1f2020"), std::string::npos);
    // The counter-check: with no theme named anywhere, the light fill is present and the dark one
    // absent. Without it, finding the dark fill above would prove little.
    Result plain_light = render("flowchart TD\nA-->B");
    EXPECT_NE(plain_light.svg().find("#ececff"), std::string::npos);
    EXPECT_EQ(plain_light.svg().find("#1f2020"), std::string::npos);
}

TEST(RenderTest, ThemeVariablesAndFrontMatterTitleAreDrawn) {
    // The indentation is part of the input: themeVariables must be nested under config, and
    // primaryColor under that. The colour is quoted because an unquoted # after a space starts a
    // comment in YAML.
    Result result =
        render("---\ntitle: Release flow\nconfig:\n  themeVariables:\n    primaryColor: "
               "\"#ff8800\"\n---\nflowchart LR\nA-->B");
    ASSERT_TRUE(result.ok());
    EXPECT_NE(result.svg().find("Release flow"), std::string::npos);
    EXPECT_NE(result.svg().find("#ff8800"), std::string::npos);
}

TEST(RenderTest, NodeSpacingFromTheTextWidensTheDrawing) {
    // Takes the first width attribute in the SVG as the width of the drawing. The 7 skips the
    // name, the equals sign and the opening quote, and stod stops at the closing quote.
    auto width = [](const std::string& text) {
        Result result = render(text);
        EXPECT_TRUE(result.ok());
        return std::stod(result.svg().substr(result.svg().find("width=\"") + 7));
    };
    // B, C and D share a rank below A, so there are two gaps between them for the spacing to
    // widen. Together these have to grow by more than 150.
    double normal = width("flowchart TD\nA-->B & C & D");
    double wide =
        width("%%{init: {'flowchart': {'nodeSpacing': 150}}}%%\nflowchart TD\nA-->B & C & D");
    EXPECT_GT(wide, normal + 150);
}

TEST(RenderTest, SequenceSettingsFromTheTextApply) {
    const char* body = "sequenceDiagram\nA->>B: hi\nB-->>A: yo\n";
    Result plain = render(body);
    Result options = render(std::string("%%{init: {'sequence': {'mirrorActors': false, "
                                        "'showSequenceNumbers': true}}}%%\n") +
                            body);
    ASSERT_TRUE(plain.ok() && options.ok());
    // Counts matches of a fragment. The fragments used below include the closing text tag, so a
    // label is counted only where it ends a text element.
    auto count = [](const std::string& svg, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1))
            ++n;
        return n;
    };
    // Actor A is named at the top and again at the foot unless mirrorActors is false, which leaves
    // one.
    EXPECT_EQ(count(plain.svg(), ">A</text>"), 2u); // top and foot
    EXPECT_EQ(count(options.svg(), ">A</text>"), 1u);
    EXPECT_EQ(count(plain.svg(), ">2</text>"), 0u);
    // Neither message contains a digit, so a text element ending in 2 can only be the number of
    // the second message.
    EXPECT_EQ(count(options.svg(), ">2</text>"), 1u);
}

TEST(RenderTest, SequenceWrapSettingWrapsMessages) {
    const std::string body = "sequenceDiagram\nA->>B: a message long enough to need several "
                             "lines once it is wrapped at the actor width\n";
    auto width = [](const Result& result) {
        return std::stod(result.svg().substr(result.svg().find("width=\"") + 7));
    };
    Result plain = render(body);
    Result wrapped = render("%%{init: {\"sequence\": {\"wrap\": true}}}%%\n" + body);
    ASSERT_TRUE(plain.ok() && wrapped.ok());
    // The margin of 100 rules out a pass by rounding or a slightly different text measure.
    EXPECT_LT(width(wrapped), width(plain) - 100);
}

TEST(RenderTest, TextIsEscapedInTheSvg) {
    // Mixes a real tag with loose angle brackets. The tag is removed but its following x stays,
    // while the "<" and ">" around "b & c" are kept as text and escaped. The second search spans
    // the whole label, so it also shows that nothing else was lost.
    Result result = render("flowchart TD\nA[\"a < b & c > d <script>x\"]");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.svg().find("<script>"), std::string::npos); // tags are dropped
    EXPECT_NE(result.svg().find(">a &lt; b &amp; c &gt; d x<"), std::string::npos);
}

TEST(RenderTest, WelcomeDiagramsRenderInBothThemes) {
    for (const auto& path : testing::corpus(""))
        if (path.filename().string().find("welcome") != std::string::npos)
            for (Theme theme : {default_theme(), dark_theme()}) {
                // The path is printed on failure because the loop covers several files within one
                // test.
                Result result = render(testing::read_file(path), RenderOptions{theme, {}});
                EXPECT_TRUE(result.ok()) << path << ": " << result.error().message;
            }
}

// The size that must stay within bounded work (its time is measured by the benchmark).
TEST(RenderTest, LargeFlowchartRenders) {
    // The seed is fixed and the standard defines the output of mt19937, so each run builds the
    // same graph. Taking remainders keeps that true across platforms, which the standard's
    // distributions would not.
    std::mt19937 random(42);
    std::string text = "flowchart TD\n";
    // Links each new node to an earlier one: random() % i lies between 0 and i - 1, so n1 hangs
    // from n0 and so on. The 1999 edges form a single tree over n0 to n1999.
    for (int i = 1; i < 2000; ++i)
        text.append("n")
            .append(std::to_string(random() % i))
            .append(" --> n")
            .append(std::to_string(i))
            .append("\n");
    // Adds 2001 edges between arbitrary nodes, for 4000 in all. These may close cycles, repeat an
    // edge or join a node to itself.
    for (int i = 0; i < 2001; ++i)
        text.append("n")
            .append(std::to_string(random() % 2000))
            .append(" --> n")
            .append(std::to_string(random() % 2000))
            .append("\n");
    Result result = render(text);
    ASSERT_TRUE(result.ok()) << result.error().message;
    // A loose lower bound that an empty or broken-off drawing would miss; the exact size is not
    // pinned.
    EXPECT_GT(result.svg().size(), 100000u);
}

TEST(RenderTest, CyclesSelfLoopsAndEdgesToSubgraphsRender) {
    // Shapes that a layered layout can trip over: cycles and self-loops, an edge to an empty
    // subgraph, an edge from a subgraph to one nested in it, and an edge from a node to a subgraph
    // that contains it. The sequence case activates A twice and deactivates it once, so one
    // activation is still open at the end.
    for (const char* text : {
             "flowchart TD\nA-->B-->C-->A\nA-->A\nB-- self -->B",
             "flowchart LR\nsubgraph S\nend\nA-->S\nS-->A",
             "flowchart TD\nsubgraph S\nsubgraph T\nx\nend\nend\nS-->T\nx-->S",
             "sequenceDiagram\nA->>A: only self\nactivate A\nactivate A\nA->>B: x\ndeactivate A",
         }) {
        Result result = render(text);
        EXPECT_TRUE(result.ok()) << text << ": " << result.error().message;
    }
}

} // namespace
} // namespace mermaid
