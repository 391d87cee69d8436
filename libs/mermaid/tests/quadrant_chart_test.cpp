// Quadrant charts: axes, quadrant labels, points with their styles and classes.
#include "chart_test_support.h"
#include "quadrant_layout.h"
#include "quadrant_parser.h"
#include "source_preamble.h"

namespace mermaid {
namespace {

// Returns an empty chart after recording a parse failure, so a test that indexes into the points
// must first assert how many there are.
QuadrantChart parsed(const std::string& text) {
    Preamble p = read_preamble(text);
    auto result = parse_quadrant(p.body, p.keyword_offset);
    EXPECT_TRUE(std::holds_alternative<QuadrantChart>(result)) << std::get<ParseError>(result).what;
    return std::holds_alternative<QuadrantChart>(result) ? std::get<QuadrantChart>(result)
                                                         : QuadrantChart{};
}

// An axis without an arrow fills only its first end, so y_top stays empty. Quadrant numbers start
// at 1 in the text and at 0 in the array, which puts quadrant-3 at index 2.
TEST(QuadrantParser, StatementsToTheModel) {
    QuadrantChart c = parsed("quadrantChart\n"
                             "  title Reach\n"
                             "  x-axis Low Reach --> High Reach\n"
                             "  y-axis \"Low\"\n"
                             "  quadrant-1 Expand\n  quadrant-3 \"Re-evaluate\"\n"
                             "  Campaign A: [0.3, 0.6]\n"
                             "  B:::hot: [1, 0] radius: 12, color: #ff3300, stroke-color: #10f0f0, "
                             "stroke-width: 5px\n"
                             "  classDef hot color: #109060, radius : 10\n");
    EXPECT_EQ(c.title, "Reach");
    EXPECT_EQ(c.x_left, "Low Reach");
    EXPECT_EQ(c.x_right, "High Reach");
    EXPECT_EQ(c.y_bottom, "Low");
    EXPECT_EQ(c.y_top, "");
    EXPECT_EQ(c.quadrants[0], "Expand");
    EXPECT_EQ(c.quadrants[2], "Re-evaluate");
    ASSERT_EQ(c.points.size(), 2u);
    EXPECT_EQ(c.points[0].label, "Campaign A");
    EXPECT_EQ(c.points[0].x, 0.3);
    EXPECT_EQ(c.points[0].y, 0.6);
    EXPECT_EQ(c.points[1].class_name, "hot");
    // The point keeps its own radius of 12 and the class its 10: the parser stores both and does
    // not merge them. The class may also be defined after the point that uses it.
    EXPECT_EQ(c.points[1].style.radius, 12);
    EXPECT_EQ(c.points[1].style.stroke_width, 5);
    ASSERT_TRUE(c.points[1].style.color);
    EXPECT_EQ(c.points[1].style.color->r, 255);
    EXPECT_EQ(c.classes.at("hot").radius, 10);
}

// Columns count from 1. An error about a value points at the value itself, as in "A: [1.5" where
// it starts at column 5; a missing bracket is reported just past the end, at column 13 of a line
// of 12 characters.
TEST(QuadrantParser, ErrorsWithPositions) {
    const testing::ErrorCase cases[] = {
        {"outside", "quadrantChart\nA: [1.5, 0.2]", "expected a coordinate from 0 to 1", 2, 5},
        {"one coordinate", "quadrantChart\nA: [0.5]", "expected two coordinates", 2, 5},
        {"unclosed", "quadrantChart\nA: [0.5, 0.5", "expected ']'", 2, 13},
        {"style", "quadrantChart\nA: [0.5, 0.5] size: 3", "unknown style 'size'", 2, 15},
        {"colour", "quadrantChart\nA: [0.5, 0.5] color: nope", "expected a colour", 2, 22},
        {"statement", "quadrantChart\nz-axis a --> b", "unexpected token 'z-axis'", 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::expect_error(c);
    }
}

TEST(QuadrantLayout, PointsLandInTheirQuadrants) {
    // The points are listed in the order of the quadrants, counter-clockwise from the top right,
    // so that one index serves for both in the loop below. Reordering them would break the check.
    QuadrantChart c = parsed("quadrantChart\nx-axis a --> b\ny-axis c --> d\n"
                             "TR: [0.9, 0.9]\nTL: [0.1, 0.9]\nBL: [0.1, 0.1]\nBR: [0.9, 0.1]\n"
                             "Corner: [0, 0]");
    QuadrantLayout layout = layout_quadrant(c);
    for (int q = 0; q < 4; ++q)
        EXPECT_TRUE(layout.quadrants[q].contains(layout.points[q])) << c.points[q].label;
    // The chart's y runs upwards but the page's runs downwards, so the point 0, 0 lands on the
    // left edge and at the bottom of the plot.
    EXPECT_EQ(layout.points[4].x, layout.plot.x);
    EXPECT_EQ(layout.points[4].y, layout.plot.bottom());
    // The four quadrants tile the plot.
    EXPECT_EQ(layout.quadrants[1].x, layout.plot.x);
    EXPECT_EQ(layout.quadrants[0].right(), layout.plot.right());
    EXPECT_EQ(layout.quadrants[2].bottom(), layout.plot.bottom());
}

TEST(QuadrantLayout, WithPointsTheXAxisMovesDownAndQuadrantLabelsGoToTheTop) {
    // Looks a label up by its text, so the checks don't depend on the order of the texts. ASSERT
    // macros need a function returning void, so a missing label is recorded with ADD_FAILURE and
    // an empty text is returned.
    auto label = [](const QuadrantLayout& layout, const std::string& text) {
        for (const QuadrantText& t : layout.texts)
            if (t.text == text)
                return t;
        ADD_FAILURE() << "no label " << text;
        return QuadrantText{};
    };
    const std::string base = "quadrantChart\nx-axis Left --> Right\nquadrant-1 One\n";
    QuadrantLayout empty = layout_quadrant(parsed(base));
    // The two charts differ by this one point, so the shifts checked below come from its presence
    // alone.
    QuadrantLayout dotted = layout_quadrant(parsed(base + "P: [0.5, 0.5]"));
    EXPECT_LT(label(empty, "Left").at.y, empty.plot.y);
    EXPECT_GT(label(dotted, "Left").at.y, dotted.plot.bottom());
    // Without points the label is centred in its quadrant; with them it must start within 10 units
    // of the quadrant's top edge, out of the points' way.
    EXPECT_EQ(label(empty, "One").at.y, empty.quadrants[0].center().y);
    EXPECT_LT(label(dotted, "One").at.y, dotted.quadrants[0].y + 10);
    // A single axis label starts at the axis's left end instead of being centred in a half.
    QuadrantLayout single = layout_quadrant(parsed("quadrantChart\nx-axis Only"));
    EXPECT_FALSE(label(single, "Only").centred);
    EXPECT_EQ(label(single, "Only").at.x, single.plot.x);
}

// Here the point has no style of its own, so radius and colour must come from the class, which is
// defined a line later. Matching r and fill in one string makes sure that both belong to the same
// element.
TEST(QuadrantSvg, YAxisLabelsAreTurnedAndStylesApply) {
    Result result = render("quadrantChart\ny-axis Down --> Up\nA:::c: [0.5, 0.5]\n"
                           "classDef c color: #123456, radius: 9");
    ASSERT_TRUE(result.ok());
    EXPECT_NE(result.svg().find("transform=\"rotate(-90"), std::string::npos);
    EXPECT_NE(result.svg().find("r=\"9\" fill=\"#123456\""), std::string::npos);
}

class QuadrantCorpus : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(QuadrantCorpus, MatchesItsDumpAndDraws) {
    std::string text = testing::read_file(GetParam());
    for (Theme theme : {Theme::Default, Theme::Dark}) {
        Result result = render(text, RenderOptions{theme, {}});
        ASSERT_TRUE(result.ok()) << result.error().message;
        testing::expect_drawable(result.svg());
    }
    // The whole file text is passed because the helper reads the preamble itself. The layout is
    // dumped once, outside the theme loop, as no theme goes into it.
    QuadrantChart c = parsed(text);
    testing::expect_layout_dump(GetParam(), dump_quadrant_layout(c, layout_quadrant(c)));
}

INSTANTIATE_TEST_SUITE_P(Corpus, QuadrantCorpus,
                         ::testing::ValuesIn(testing::chart_corpus("quadrant-")),
                         [](const auto& info) { return testing::case_name(info.param); });

} // namespace
} // namespace mermaid
