// Sankey diagrams: CSV flows, columns, node and band sizes in proportion to the values.
#include "chart_test_support.h"
#include "sankey_layout.h"
#include "sankey_parser.h"
#include "source_preamble.h"

namespace mermaid {
namespace {

// A parse error is recorded without ending the test, and an empty diagram is returned so that the
// caller has something to work on. The error is read only on failure, when the variant really
// holds one.
SankeyDiagram parsed(const std::string& text) {
    Preamble p = read_preamble(text);
    auto result = parse_sankey(p.body, p.keyword_offset);
    EXPECT_TRUE(std::holds_alternative<SankeyDiagram>(result)) << std::get<ParseError>(result).what;
    return std::holds_alternative<SankeyDiagram>(result) ? std::get<SankeyDiagram>(result)
                                                         : SankeyDiagram{};
}

TEST(SankeyParser, CsvFieldsWithQuotes) {
    // Covers the CSV rules in three rows: a comma inside quotes belongs to the name, a doubled
    // quote stands for one quote, and spaces around unquoted fields are dropped. The blank line
    // and the comment give no flow.
    SankeyDiagram d = parsed("sankey-beta\n\n"
                             "Bio-conversion,Liquid,0.597\n"
                             "\"Heat, district\",\"Say \"\"hi\"\"\",10\n"
                             "  Liquid , Bio-conversion2 , 3  \n"
                             "%% a comment\n");
    // Nodes are numbered in the order they first appear. Six name fields give five nodes, because
    // Liquid occurs twice; the third link therefore has source 1.
    EXPECT_EQ(d.nodes, (std::vector<std::string>{"Bio-conversion", "Liquid", "Heat, district",
                                                 "Say \"hi\"", "Bio-conversion2"}));
    ASSERT_EQ(d.links.size(), 3u);
    EXPECT_EQ(d.links[0].source, 0u);
    EXPECT_EQ(d.links[0].target, 1u);
    EXPECT_EQ(d.links[0].value, 0.597);
    EXPECT_EQ(d.links[1].source, 2u);
    EXPECT_EQ(d.links[2].source, 1u);
    EXPECT_EQ(d.links[2].value, 3);
}

TEST(SankeyParser, ErrorsWithPositions) {
    // Positions differ by kind of error. A missing comma is reported one past the end of "a,b", at
    // column 4, and surplus input at the second comma after b, column 6. A bad value is reported
    // at the start of its row. A cycle or a diagram without flows concerns the whole text, so it
    // stands at 1, 1.
    const testing::ErrorCase cases[] = {
        {"two fields", "sankey-beta\na,b", "expected ','", 2, 4},
        {"value", "sankey-beta\na,b,many", "unexpected token 'many', expected a value", 2, 1},
        {"negative", "sankey-beta\na,b,-3", "expected a value of 0 or more", 2, 1},
        {"extra", "sankey-beta\na,b,3,4", "expected end of line after the value", 2, 6},
        {"quote", "sankey-beta\n\"a,b,3", "unterminated quoted field", 2, 1},
        {"empty", "sankey-beta\n,b,3", "empty node name", 2, 1},
        {"cycle", "sankey-beta\na,b,1\nb,a,1", "form a cycle", 1, 1},
        {"nothing", "sankey-beta\n", "has no flows", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::expect_error(c);
    }
}

TEST(SankeyLayout, ColumnsAndSizesFollowTheFlows) {
    // The longest chain is A, B, D, which gives three columns. C receives from A but sends nothing
    // on, and X is a second source.
    SankeyDiagram d = parsed("sankey-beta\nA,B,30\nA,C,10\nB,D,30\nX,D,5\n");
    auto layout = layout_sankey(d, 10);
    ASSERT_TRUE(layout);
    // Placed nodes keep the order of the diagram's nodes, so a name's position there also finds
    // its box. The name must exist in the diagram, since the end iterator would give an index past
    // the last node.
    auto node = [&](const char* name) {
        auto it = std::find(d.nodes.begin(), d.nodes.end(), name);
        return layout->nodes[it - d.nodes.begin()];
    };
    EXPECT_EQ(layout->columns, 3u);
    EXPECT_EQ(node("A").column, 0u);
    EXPECT_EQ(node("B").column, 1u);
    EXPECT_EQ(node("C").column, 2u); // sinks go to the last column
    EXPECT_EQ(node("D").column, 2u);
    EXPECT_EQ(node("X").column, 0u);
    // D receives 30 from B and 5 from X.
    EXPECT_EQ(node("D").value, 35);
    // Heights are in proportion to the values; bands to their flows.
    EXPECT_NEAR(node("A").box.height / node("C").box.height, 4, 1e-6);
    // The flows of 30 and 10 give bands in the ratio 3 to 1. Likewise the node heights above are 4
    // to 1, because A sends 40 in all and C receives 10.
    EXPECT_NEAR(layout->links[0].width / layout->links[1].width, 3, 1e-6);
    // B's one incoming flow carries its whole value, so the band fills the box from top to bottom.
    EXPECT_NEAR(layout->links[0].width, node("B").box.height, 1e-6);
    for (const PlacedSankeyNode& n : layout->nodes) {
        EXPECT_GE(n.box.y, -1e-6);
        EXPECT_LE(n.box.bottom(), kSankeyHeight + 1e-6);
    }
    // Bands leave from the source's right side inside it and arrive at the target's left side.
    for (std::size_t l = 0; l < d.links.size(); ++l) {
        const PlacedSankeyLink& link = layout->links[l];
        const Rect& s = layout->nodes[d.links[l].source].box;
        const Rect& t = layout->nodes[d.links[l].target].box;
        EXPECT_NEAR(link.x0, s.right(), 1e-9);
        EXPECT_NEAR(link.x1, t.x, 1e-9);
        // Half the band's width on either side of its end must stay within the box, so a band may
        // not stick out even when several share a side.
        EXPECT_GE(link.y0 - link.width / 2, s.y - 1e-6);
        EXPECT_LE(link.y0 + link.width / 2, s.bottom() + 1e-6);
        EXPECT_GE(link.y1 - link.width / 2, t.y - 1e-6);
        EXPECT_LE(link.y1 + link.width / 2, t.bottom() + 1e-6);
    }
}

TEST(SankeyLayout, AlignmentsPickTheColumns) {
    // A feeds B and C, C feeds D; X feeds D only.
    SankeyDiagram d = parsed("sankey-beta\nA,B,1\nA,C,1\nC,D,1\nX,D,1\n");
    // Counted from the sources, B is in column 1 and X in column 0. Justify moves the sink B to
    // the last column. Right moves nodes as late as their targets allow, so X ends up just before
    // D. Center leaves B but moves X next to its target.
    struct Case {
        const char* name;
        SankeyAlign align;
        std::size_t b, x; // columns of the early sink B and the late source X
    } cases[] = {{"justify", SankeyAlign::Justify, 2, 0},
                 {"left", SankeyAlign::Left, 1, 0},
                 {"right", SankeyAlign::Right, 2, 1},
                 {"center", SankeyAlign::Center, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto layout = layout_sankey(d, 10, c.align);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->columns, 3u);
        // Nodes are numbered A, B, C, D, X by first mention, so B is 1 and X is 4.
        EXPECT_EQ(layout->nodes[1].column, c.b);
        EXPECT_EQ(layout->nodes[4].column, c.x);
        for (const PlacedSankeyLink& link : layout->links)
            EXPECT_LT(link.x0, link.x1); // every flow still runs to the right
    }
}

TEST(SankeyLayout, NodesOfAColumnDoNotOverlap) {
    auto layout =
        layout_sankey(parsed(testing::read_file(testing::chart_dir() / "sankey-fifty.mmd")), 25);
    ASSERT_TRUE(layout);
    // The inner loop starts after i, so each pair of boxes is tested once and no box against
    // itself. Nodes of different columns are compared as well.
    for (std::size_t i = 0; i < layout->nodes.size(); ++i)
        for (std::size_t j = i + 1; j < layout->nodes.size(); ++j)
            EXPECT_FALSE(layout->nodes[i].box.intersects(layout->nodes[j].box)) << i << " " << j;
}

class SankeyCorpus : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(SankeyCorpus, MatchesItsDumpAndDraws) {
    std::string text = testing::read_file(GetParam());
    for (Theme theme : {Theme::Default, Theme::Dark}) {
        Result result = render(text, RenderOptions{theme, {}});
        ASSERT_TRUE(result.ok()) << result.error().message;
        testing::expect_drawable(result.svg());
    }
    SankeyDiagram d = parsed(text);
    // The layout takes no theme, so one comparison with the stored dump is enough for both
    // drawings.
    testing::expect_layout_dump(GetParam(), dump_sankey_layout(d, *layout_sankey(d, 27)));
}

INSTANTIATE_TEST_SUITE_P(Corpus, SankeyCorpus,
                         ::testing::ValuesIn(testing::chart_corpus("sankey-")),
                         [](const auto& info) { return testing::case_name(info.param); });

} // namespace
} // namespace mermaid
