// Treemaps: the indented hierarchy, values, and nested rectangles in proportion.
#include "chart_test_support.h"
#include "source_preamble.h"
#include "treemap_layout.h"
#include "treemap_parser.h"

#include <cmath>

namespace mermaid {
namespace {

// Reads the preamble first, since the parser needs the body and the keyword's offset from it. A
// failed parse is reported here and yields a diagram without nodes, so tests that index nodes
// assert the count first.
TreemapDiagram parsed(const std::string& text) {
    Preamble p = read_preamble(text);
    auto result = parse_treemap(p.body, p.keyword_offset);
    EXPECT_TRUE(std::holds_alternative<TreemapDiagram>(result))
        << std::get<ParseError>(result).what;
    return std::holds_alternative<TreemapDiagram>(result) ? std::get<TreemapDiagram>(result)
                                                          : TreemapDiagram{};
}

TEST(TreemapParser, IndentationBuildsTheHierarchy) {
    // Nodes are stored in the order of their lines: A, A1, A2, A2x, A3, B are 0 to 5. Going back
    // to a smaller indent closes the deeper level, so A3 is a child of A and B becomes a second
    // root.
    TreemapDiagram d = parsed("treemap-beta\n"
                              "\"A\"\n"
                              "    \"A1\": 10\n"
                              "    \"A2\":::hot\n"
                              "        \"A2x\": 1,500\n"
                              "    \"A3\": 2:::cold\n"
                              "\"B\": 4\n"
                              "classDef hot fill:#f00,stroke:#00f,color:#fff,stroke-width:3px\n");
    ASSERT_EQ(d.nodes.size(), 6u);
    EXPECT_EQ(d.roots, (std::vector<std::size_t>{0, 5}));
    EXPECT_EQ(d.nodes[0].children, (std::vector<std::size_t>{1, 2, 4}));
    EXPECT_EQ(d.nodes[2].children, (std::vector<std::size_t>{3}));
    // A2x lies under A2, which lies under A, so the third level has depth 3 and not 2.
    EXPECT_EQ(d.nodes[3].depth, 3);
    // The comma in 1,500 separates thousands; it does not end the value.
    EXPECT_EQ(d.nodes[3].value, 1500);
    EXPECT_EQ(d.nodes[2].class_name, "hot");
    // No classDef exists for cold, yet the node keeps the name. The class follows the value here,
    // while A2 has a class and no value.
    EXPECT_EQ(d.nodes[4].class_name, "cold");
    EXPECT_EQ(d.nodes[4].value, 2);
    EXPECT_EQ(d.nodes[5].value, 4);
    EXPECT_EQ(d.classes.at("hot").stroke_width, 3);
    ASSERT_TRUE(d.classes.at("hot").fill);
    // In the short form #f00 each digit is doubled, so f becomes ff, which is 255.
    EXPECT_EQ(d.classes.at("hot").fill->r, 255);
}

TEST(TreemapParser, ErrorsWithPositions) {
    // Columns count from 1 and point at the offending token: in "A": lots the value starts at
    // column 6. An unterminated name is reported at its opening quote, and a diagram without nodes
    // at the very start.
    const testing::ErrorCase cases[] = {
        {"value", "treemap-beta\n\"A\": lots", "unexpected token 'lots', expected a value", 2, 6},
        {"negative", "treemap-beta\n\"A\": -1", "expected a value of 0 or more", 2, 6},
        {"quote", "treemap-beta\n\"A: 1", "unterminated name", 2, 1},
        {"junk", "treemap-beta\n\"A\" 1", "expected ':' and a value", 2, 5},
        {"empty", "treemap-beta\n", "has no nodes", 1, 1},
    };
    for (const auto& c : cases) {
        // The cases share one test, so the trace puts the case's name into a failure message.
        SCOPED_TRACE(c.name);
        testing::expect_error(c);
    }
}

TEST(TreemapLayout, AreasFollowValuesAndChildrenStayInsideTheirSection) {
    TreemapDiagram d =
        parsed("treemap-beta\n\"S\"\n  \"a\": 30\n  \"b\": 10\n\"T\"\n  \"c\": 20\n");
    TreemapLayout layout = layout_treemap(d, 0);
    // Looks a placed node up by its name, so names must be unique in the sample. A missing name is
    // recorded as a failure and gives a default node, which lets the remaining checks run.
    auto placed = [&](const char* name) {
        for (const PlacedTreemapNode& p : layout.nodes)
            if (d.nodes[p.node].name == name)
                return p;
        ADD_FAILURE() << name;
        return PlacedTreemapNode{};
    };
    // S has no value of its own; 40 is the sum of its leaves, 30 and 10.
    EXPECT_EQ(placed("S").value, 40);
    EXPECT_TRUE(placed("S").section);
    EXPECT_FALSE(placed("a").section);
    // Sections are in proportion to their values, up to the padding.
    double s = placed("S").box.width * placed("S").box.height;
    double t = placed("T").box.width * placed("T").box.height;
    // The values are 40 and 20, so the ratio of the areas should be 2, and 1.75 to 2.25 is
    // accepted.
    EXPECT_NEAR(s / t, 2, 0.25);
    double a = placed("a").box.width * placed("a").box.height;
    double b = placed("b").box.width * placed("b").box.height;
    // For 30 and 10 the expected ratio is 3, with 2.5 to 3.5 accepted.
    EXPECT_NEAR(a / b, 3, 0.5);
    for (const char* child : {"a", "b"}) {
        Rect c = placed(child).box, parent = placed("S").box;
        EXPECT_GE(c.x, parent.x);
        EXPECT_GE(c.y, parent.y + kTreemapHeader); // under the section's header
        EXPECT_LE(c.right(), parent.right());
        EXPECT_LE(c.bottom(), parent.bottom());
    }
    EXPECT_FALSE(placed("a").box.intersects(placed("b").box));
    EXPECT_FALSE(placed("S").box.intersects(placed("T").box));
    // Each section has its own colour; leaves share their section's.
    EXPECT_NE(placed("S").color, placed("T").color);
    EXPECT_EQ(placed("a").color, placed("S").color);
}

TEST(TreemapLayout, TheTopLevelIsPaddedLikeASectionAndItsLeavesStayBare) {
    TreemapDiagram d = parsed("treemap-beta\n\"S\"\n  \"a\": 30\n\"b\": 10\n");
    TreemapLayout layout = layout_treemap(d, 30);
    // The count is asserted first because the nodes are then taken by position: S, then a, then b.
    ASSERT_EQ(layout.nodes.size(), 3u);
    // Sections come first, then leaves; all edges on whole pixels.
    const PlacedTreemapNode& s = layout.nodes[0];
    EXPECT_TRUE(s.section);
    EXPECT_EQ(s.box.x, 10);
    // The section's top is the 30 passed to the layout, plus the header's height, plus the same
    // padding of 10 as on the left.
    EXPECT_EQ(s.box.y, 30 + kTreemapHeader + 10);
    // Rounding leaves a whole number unchanged, so the equality fails for a fractional position or
    // size.
    for (const PlacedTreemapNode& p : layout.nodes)
        for (double v : {p.box.x, p.box.y, p.box.width, p.box.height})
            EXPECT_EQ(v, std::round(v)) << d.nodes[p.node].name;
    // A leaf at the top level belongs to no section: no colour, so no box is drawn for it.
    const PlacedTreemapNode& b = layout.nodes[2];
    EXPECT_EQ(d.nodes[b.node].name, "b");
    EXPECT_FALSE(b.color);
    Result result = render("treemap-beta\n\"S\"\n  \"a\": 30\n\"b\": 10\n");
    ASSERT_TRUE(result.ok());
    std::size_t rects = 0;
    // The increment moves past the match just found; without it find would return the same
    // position forever.
    for (std::size_t at = 0; (at = result.svg().find("<rect", at)) != std::string::npos; ++at)
        ++rects;
    EXPECT_EQ(rects, 2u); // the section and its leaf
    // The leaf b has no box, but its name must still appear as the full text of an element.
    EXPECT_NE(result.svg().find(">b<"), std::string::npos);
}

TEST(TreemapLayout, ZeroValuesAndEmptySectionsDoNotBreakTheLayout) {
    // S adds up to 0, T has neither a value nor children, and U gives the whole diagram a total
    // above zero.
    TreemapDiagram d = parsed("treemap\n\"S\"\n  \"zero\": 0\n\"T\"\n\"U\": 5");
    TreemapLayout layout = layout_treemap(d, 0);
    for (const PlacedTreemapNode& p : layout.nodes) {
        // A share computed as 0 / 0 would be NaN, which this check catches and which would also
        // fail the two size checks below.
        EXPECT_TRUE(std::isfinite(p.box.x) && std::isfinite(p.box.width)) << d.nodes[p.node].name;
        EXPECT_GE(p.box.width, 0);
        EXPECT_GE(p.box.height, 0);
    }
    // With U gone the total of the whole diagram is 0 too, and the complete path through render
    // must still succeed.
    EXPECT_TRUE(render("treemap\n\"S\"\n  \"zero\": 0\n").ok());
}

TEST(TreemapSvg, ValuesAreGroupedByThousands) {
    Result result = render("treemap-beta\n\"S\"\n  \"big\": 1234567\n  \"small\": 1000\n");
    ASSERT_TRUE(result.ok());
    // The first number is the section's sum, 1234567 + 1000 = 1235567, and the second is the
    // leaf's own value. The angle brackets make sure that the number is the whole text of its
    // element.
    EXPECT_NE(result.svg().find(">1,235,567<"), std::string::npos);
    EXPECT_NE(result.svg().find(">1,234,567<"), std::string::npos);
}

class TreemapCorpus : public ::testing::TestWithParam<std::filesystem::path> {};

// Both themes must render before the dump is compared, since a failed assertion ends the test. The
// theme does not enter the layout, so a single dump is enough.
TEST_P(TreemapCorpus, MatchesItsDumpAndDraws) {
    std::string text = testing::read_file(GetParam());
    for (Theme theme : {Theme::Default, Theme::Dark}) {
        Result result = render(text, RenderOptions{theme, {}});
        ASSERT_TRUE(result.ok()) << result.error().message;
        testing::expect_drawable(result.svg());
    }
    TreemapDiagram d = parsed(text);
    testing::expect_layout_dump(GetParam(), dump_treemap_layout(d, layout_treemap(d, 0)));
}

INSTANTIATE_TEST_SUITE_P(Corpus, TreemapCorpus,
                         ::testing::ValuesIn(testing::chart_corpus("treemap-")),
                         [](const auto& info) { return testing::case_name(info.param); });

} // namespace
} // namespace mermaid
