/*
 * Checks mindmaps from indented source to drawing: node shapes and texts, the tree built from
 * indentation, error positions, the two-sided layout, theme colours and the corpus files. parse()
 * gives a flat list of nodes linked by parent index, and layout_mindmap() returns boxes under the
 * same indices, so tests read both side by side. Corpus files are rendered in both themes and then
 * parsed again for the layout dump.
 */
#include "chart_test_support.h"
#include "mindmap_diagram.h"
#include "source_preamble.h"

namespace mermaid {
namespace {

Mindmap parse(const std::string& text) {
    Preamble p = read_preamble(text);
    auto parsed = parse_mindmap(p.body, p.keyword_offset);
    EXPECT_TRUE(std::holds_alternative<Mindmap>(parsed)) << std::get<ParseError>(parsed).what;
    // After a failed parse the empty map has no nodes, so the tests that assert the node count
    // stop before they index into it.
    return std::holds_alternative<Mindmap>(parsed) ? std::get<Mindmap>(parsed) : Mindmap{};
}

TEST(MindmapParser, NodeShapesIdsAndText) {
    struct Case {
        const char* line;
        const char* id;
        const char* text;
        MindmapShape shape;
        bool markdown;
    };
    // A node without an id takes its text as the id, as in "[No id]". Bang and cloud are written
    // with their brackets turned outwards, "))Bang((" and ")Cloud(". Quotes let the text contain
    // brackets, and backticks inside the quotes set the markdown flag while the ** marks stay in
    // the text.
    const Case cases[] = {
        {"plain words", "plain words", "plain words", MindmapShape::Default, false},
        {"a[Square]", "a", "Square", MindmapShape::Square, false},
        {"b(Rounded)", "b", "Rounded", MindmapShape::Rounded, false},
        {"c((Circle))", "c", "Circle", MindmapShape::Circle, false},
        {"d))Bang((", "d", "Bang", MindmapShape::Bang, false},
        {"e)Cloud(", "e", "Cloud", MindmapShape::Cloud, false},
        {"f{{Hexagon}}", "f", "Hexagon", MindmapShape::Hexagon, false},
        {"[No id]", "No id", "No id", MindmapShape::Square, false},
        {"g[\"`**Bold** text`\"]", "g", "**Bold** text", MindmapShape::Square, true},
        {"h[\"Quoted (parens)\"]", "h", "Quoted (parens)", MindmapShape::Square, false},
    };
    for (const Case& c : cases) {
        // Each line is placed under a root, so the node being tested has index 1 and the count
        // must be 2.
        Mindmap map = parse(std::string("mindmap\n  root\n    ") + c.line);
        ASSERT_EQ(map.nodes.size(), 2u) << c.line;
        const MindmapNode& n = map.nodes[1];
        EXPECT_EQ(n.id, c.id) << c.line;
        EXPECT_EQ(n.text, c.text) << c.line;
        EXPECT_EQ(n.shape, c.shape) << c.line;
        EXPECT_EQ(n.markdown, c.markdown) << c.line;
    }
}

TEST(MindmapParser, IndentationBuildsTheTreeAndBranches) {
    Mindmap map = parse("mindmap\n"
                        "  root((R))\n"
                        "    A\n"
                        "      A1\n"
                        "        A1x\n"
                        "      ::icon(fa fa-book)\n"
                        "      A2\n"
                        "      :::big urgent\n"
                        "    B\n"
                        "\t  B1\n"); // a tab counts as four spaces: B1 is under B
    // Nine lines follow the keyword, but the icon and class lines add no nodes. The others are
    // numbered in source order: R 0, A 1, A1 2, A1x 3, A2 4, B 5, B1 6.
    ASSERT_EQ(map.nodes.size(), 7u);
    auto parent_of = [&](std::size_t i) { return map.nodes[i].parent; };
    EXPECT_EQ(parent_of(1), 0);
    EXPECT_EQ(parent_of(2), 1);
    EXPECT_EQ(parent_of(3), 2);
    EXPECT_EQ(parent_of(4), 1); // back out two levels
    EXPECT_EQ(parent_of(5), 0);
    // The icon line is indented like A1 yet goes to A1x: such a line decorates the latest node,
    // whatever its own indentation.
    EXPECT_EQ(map.nodes[3].icon, "fa fa-book"); // belongs to the node above
    EXPECT_EQ(map.nodes[4].classes, (std::vector<std::string>{"big", "urgent"}));
    EXPECT_EQ(map.nodes[6].text, "B1");
    // The tab and two spaces make 6 columns, deeper than B at 4.
    EXPECT_EQ(parent_of(6), 5);
    // A branch is numbered by the root's child it descends from, A being 0 and B 1, and every node
    // below takes that number. Depth counts from 0 at the root, so A1x is at 3.
    EXPECT_EQ(map.nodes[3].branch, 0);
    EXPECT_EQ(map.nodes[6].branch, 1);
    EXPECT_EQ(map.nodes[3].depth, 3);
}

class MindmapErrors : public ::testing::TestWithParam<testing::ErrorCase> {};
TEST_P(MindmapErrors, NameTheLineAndWhatWasExpected) {
    testing::expect_error(GetParam());
}
// Columns count from 1. A missing part is reported just past the end of the text: "    a((text)"
// has 12 characters, so "))" is expected at column 13. A misplaced line is reported at its first
// character after the indentation, so the second root is at column 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, MindmapErrors,
    ::testing::Values(
        testing::ErrorCase{"two_roots", "mindmap\n  root\n  second", "one root", 3, 3},
        testing::ErrorCase{"unclosed", "mindmap\n  root\n    a((text)", "expected '))'", 3, 13},
        testing::ErrorCase{"empty", "mindmap\n%% nothing", "expected the root node", 2, 11},
        testing::ErrorCase{"icon_first", "mindmap\n ::icon(x)", "icon before the root", 2, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MindmapLayout, BranchesBalanceAroundTheRootWithoutOverlap) {
    Mindmap map = parse(testing::read_file(testing::chart_dir() / "mindmap-fifty.mmd"));
    MindmapLayout layout = layout_mindmap(map, 16);
    // The root is node 0; the other boxes must lie wholly to its left or right, as their left flag
    // says.
    const Rect& root = layout.nodes[0].box;
    int left = 0, right = 0;
    for (std::size_t i = 0; i < map.nodes.size(); ++i) {
        const Rect& a = layout.nodes[i].box;
        if (i > 0) {
            (layout.nodes[i].left ? left : right)++;
            // Every node keeps its side of the root.
            if (layout.nodes[i].left)
                EXPECT_LT(a.right(), root.x);
            else
                EXPECT_GT(a.x, root.right());
        }
        EXPECT_GE(a.x, 0);
        EXPECT_LE(a.right(), layout.bounds.right());
        // Starting at i + 1 compares each pair once and never a box with itself.
        for (std::size_t j = i + 1; j < map.nodes.size(); ++j)
            EXPECT_FALSE(a.intersects(layout.nodes[j].box))
                << map.nodes[i].text << " and " << map.nodes[j].text;
    }
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
    // Three branches against two differ by one branch, so the limit of 10 allows for branches of
    // up to ten nodes.
    EXPECT_LE(std::abs(left - right), 10); // five equal branches: three and two
    // Edges leave the parent and end on the child.
    for (const MindmapEdge& e : layout.edges) {
        const Rect& child = layout.nodes[e.to].box;
        Point end = e.path.end();
        // An edge ends halfway up its child, on the child's left or right side. The tolerance
        // allows for rounding in the path's coordinates.
        EXPECT_NEAR(end.y, child.center().y, 1e-9);
        EXPECT_TRUE(std::abs(end.x - child.x) < 1e-9 || std::abs(end.x - child.right()) < 1e-9);
        EXPECT_GT(e.width, 0);
    }
}

TEST(MindmapSvg, BranchesTakeTheThemesColours) {
    std::string text = "mindmap\n  root\n    a\n    b\n";
    // Without options render() uses its default theme, which gives the light drawing.
    Result light = render(text), dark = render(text, RenderOptions{dark_theme(), {}});
    ASSERT_TRUE(light.ok() && dark.ok());
    // The search covers the whole SVG, so it shows that a colour is used, not which node carries
    // it.
    EXPECT_NE(light.svg().find("#0000ec"), std::string::npos); // the root
    EXPECT_NE(dark.svg().find("#0b0000"), std::string::npos);  // the first branch
    EXPECT_NE(dark.svg().find("#4d1037"), std::string::npos);  // the second
}

class MindmapCorpus : public ::testing::TestWithParam<std::filesystem::path> {};
TEST_P(MindmapCorpus, LayoutMatchesTheDumpAndDraws) {
    std::string text = testing::read_file(GetParam());
    for (Theme theme : {Theme::Default, Theme::Dark}) {
        Result result = render(text, RenderOptions{theme, {}});
        ASSERT_TRUE(result.ok()) << result.error().message;
        testing::expect_drawable(result.svg());
    }
    Mindmap map = parse(text);
    // The layout takes the map and a size but no theme, so one dump stands for both drawings
    // above.
    testing::expect_layout_dump(GetParam(), dump_mindmap_layout(map, layout_mindmap(map, 16)));
}
INSTANTIATE_TEST_SUITE_P(Corpus, MindmapCorpus,
                         ::testing::ValuesIn(testing::chart_corpus("mindmap-")),
                         [](const auto& info) { return testing::case_name(info.param); });

} // namespace
} // namespace mermaid
