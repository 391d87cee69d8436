// XY charts: category and numeric axes, bar and line series, both orientations.
#include "chart_test_support.h"
#include "source_preamble.h"
#include "xychart_layout.h"
#include "xychart_parser.h"

namespace mermaid {
namespace {

// Gives the tests a chart by value. After a parse error it records the failure with the parser's
// message and returns an empty chart, so the size assertions in the callers guard their indexing.
XyChart parsed(const std::string& text) {
    Preamble p = read_preamble(text);
    auto result = parse_xychart(p.body, p.keyword_offset);
    EXPECT_TRUE(std::holds_alternative<XyChart>(result)) << std::get<ParseError>(result).what;
    return std::holds_alternative<XyChart>(result) ? std::get<XyChart>(result) : XyChart{};
}

TEST(XyParser, AxesAndSeries) {
    // The commas inside quotes belong to the title and to the category "feb, late", so the x axis
    // has three categories and not four. The series mix plain, fractional, negative, signed and
    // exponent forms: 1e3 is read as 1000 and +2 as 2.
    XyChart c = parsed("xychart-beta horizontal\n"
                       "  title \"Sales, 2024\"\n"
                       "  x-axis \"Month\" [jan, \"feb, late\", mar]\n"
                       "  y-axis \"Revenue\" 4000 --> 11000\n"
                       "  bar [5000, 6000.5, -7500]\n"
                       "  line \"trend\" [1e3, +2, 3]\n");
    EXPECT_TRUE(c.horizontal);
    EXPECT_EQ(c.title, "Sales, 2024");
    EXPECT_EQ(c.x.title, "Month");
    EXPECT_EQ(c.x.categories, (std::vector<std::string>{"jan", "feb, late", "mar"}));
    EXPECT_EQ(c.y.title, "Revenue");
    EXPECT_EQ(c.y.min, 4000);
    EXPECT_EQ(c.y.max, 11000);
    ASSERT_EQ(c.series.size(), 2u);
    EXPECT_EQ(c.series[0].kind, XySeriesKind::Bar);
    EXPECT_EQ(c.series[0].values, (std::vector<double>{5000, 6000.5, -7500}));
    EXPECT_EQ(c.series[1].kind, XySeriesKind::Line);
    EXPECT_EQ(c.series[1].name, "trend");
    EXPECT_EQ(c.series[1].values, (std::vector<double>{1000, 2, 3}));

    // A range in place of a list makes the x axis numeric.
    XyChart numeric = parsed("xychart\nx-axis 1 --> 10\ny-axis Score\nline [1, 2]");
    EXPECT_FALSE(numeric.x.is_band());
    EXPECT_EQ(numeric.x.min, 1);
    EXPECT_EQ(numeric.x.max, 10);
    EXPECT_EQ(numeric.y.title, "Score");
    // The y axis has a title but no range, so its minimum stays unset and is not taken as 0.
    EXPECT_FALSE(numeric.y.min);
}

TEST(XyParser, ErrorsWithPositions) {
    // Positions are line and column, counted from 1. In the bracket case the value 1 stands at
    // column 5, where '[' was expected; in the range case the short arrow starts at column 10.
    const testing::ErrorCase cases[] = {
        {"orientation", "xychart-beta sideways\nbar [1]", "expected horizontal or vertical", 1, 14},
        {"value", "xychart-beta\nbar [1, two, 3]", "unexpected token 'two', expected a number", 2,
         9},
        {"bracket", "xychart-beta\nbar 1, 2", "expected '[' and the values", 2, 5},
        {"range", "xychart-beta\ny-axis 1 -> 5", "expected '-->'", 2, 10},
        {"band y", "xychart-beta\ny-axis [a, b]", "numeric range, not categories", 2, 8},
        {"statement", "xychart-beta\npie [1]", "unexpected token 'pie'", 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::expect_error(c);
    }
}

TEST(XyLayout, NiceTicks) {
    EXPECT_EQ(nice_ticks(0, 10, 10), (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // The range 7000 divided by 10 would give steps of 700; the ticks use the rounder step of 500,
    // so the count passed in is a guide and not a limit.
    EXPECT_EQ(nice_ticks(4000, 11000, 10).front(), 4000);
    EXPECT_EQ(nice_ticks(4000, 11000, 10)[1], 4500);
    // The values are compared exactly, so repeated addition would not do: 0.1 + 0.2 gives
    // 0.30000000000000004, which is not equal to 0.3.
    EXPECT_EQ(nice_ticks(0.1, 0.5, 5), (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5}));
    // A range of zero length gives its one value, with no step to divide by.
    EXPECT_EQ(nice_ticks(3, 3, 10), (std::vector<double>{3}));
    // The label hides the rounding error of binary fractions.
    EXPECT_EQ(tick_label(0.30000000000000004), "0.3");
    EXPECT_EQ(tick_label(-2500), "-2500");
}

TEST(XyLayout, BarsRiseFromTheBaseToTheirValues) {
    XyChart c = parsed("xychart-beta\nx-axis [a, b, c]\ny-axis 0 --> 100\nbar [0, 50, 100]\n"
                       "line [100, 50, 0]");
    XyChartLayout layout = layout_xychart(c);
    ASSERT_EQ(layout.bars.size(), 3u);
    const Rect& plot = layout.plot;
    // The value range lies inside the axis, padded at both ends by half a label's height.
    const double pad = layout.bars[0].box.height;
    EXPECT_GT(pad, 4);
    EXPECT_LT(pad, plot.height / 5);
    // The value 50 is halfway up the range that is left between the two pads: with a plot height
    // of 400 and a pad of 10, the bar is 10 + 380 / 2 = 200 high.
    EXPECT_NEAR(layout.bars[1].box.height, pad + (plot.height - 2 * pad) / 2, 1e-9);
    EXPECT_NEAR(layout.bars[2].box.y, plot.y + pad, 1e-9);
    for (const XyBar& bar : layout.bars) {
        // Bars start at the plot's edge and not at the position of the value 0, which is why even
        // a zero bar can be seen.
        EXPECT_NEAR(bar.box.bottom(), plot.bottom(), 1e-9);
        EXPECT_GE(bar.box.x, plot.x);
        EXPECT_LE(bar.box.right(), plot.right());
    }
    // Bars do not touch their neighbours, and each is centred on its category's tick.
    EXPECT_LT(layout.bars[0].box.right(), layout.bars[1].box.x);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(layout.bars[i].box.center().x, layout.category_axis.ticks[i].position, 1e-9);
    ASSERT_EQ(layout.lines.size(), 1u);
    // The line uses the same scale as the bars: its first value, 100, lies one pad below the top
    // and its last, 0, one pad above the bottom.
    EXPECT_NEAR(layout.lines[0].points[0].y, plot.y + pad, 1e-9);
    EXPECT_NEAR(layout.lines[0].points[2].y, plot.bottom() - pad, 1e-9);
}

TEST(XyLayout, HorizontalChartsRunBarsToTheRight) {
    XyChart c = parsed("xychart-beta horizontal\nx-axis [a, b]\ny-axis 0 --> 10\nbar [5, 10]");
    XyChartLayout layout = layout_xychart(c);
    ASSERT_EQ(layout.bars.size(), 2u);
    EXPECT_NEAR(layout.bars[0].box.x, layout.plot.x, 1e-9);
    // Both ends of the value axis are padded by the same amount.
    const double pad = layout.plot.right() - layout.bars[1].box.right();
    EXPECT_GT(pad, 0);
    // The value 5 is half of the range: with a plot width of 500 and a pad of 20, the bar is 20 +
    // 460 / 2 = 250 wide.
    EXPECT_NEAR(layout.bars[0].box.width, pad + (layout.plot.width - 2 * pad) / 2, 1e-9);
    EXPECT_LT(layout.bars[0].box.y, layout.bars[1].box.y); // first category on top
    // Turning the chart swaps the directions of the axes: categories run down the side and values
    // run across.
    EXPECT_FALSE(layout.category_axis.horizontal);
    EXPECT_TRUE(layout.value_axis.horizontal);
}

TEST(XyLayout, NamedSeriesAreListedRightOfThePlot) {
    XyChart c = parsed("xychart-beta\nx-axis [a, b]\nbar \"Sales\" [1, 2]\nline [2, 1]\n"
                       "line \"Goal\" [1, 1]");
    XyChartLayout layout = layout_xychart(c);
    ASSERT_EQ(layout.legend.size(), 2u); // the unnamed line is left out
    EXPECT_EQ(layout.legend[0].series, 0u);
    EXPECT_GT(layout.legend[0].marker.height, 0); // a square for bars
    // The entry keeps its index in the chart's series list, so the skipped unnamed line leaves a
    // gap between 0 and 2.
    EXPECT_EQ(layout.legend[1].series, 2u);
    EXPECT_EQ(layout.legend[1].marker.height, 0); // a stroke for lines
    EXPECT_GE(layout.legend[0].marker.x, layout.plot.right());
    EXPECT_LT(layout.legend[0].marker.y, layout.legend[1].marker.y);
    // With false as the second argument the names are left out and the plot takes the space up to
    // the full chart width.
    XyChartLayout without = layout_xychart(c, false);
    EXPECT_TRUE(without.legend.empty());
    EXPECT_EQ(without.plot.right(), kXyChartWidth);
}

TEST(XyLayout, ValuesOutsideTheAxisRangeStayInThePlot) {
    // The value 5 is below the axis minimum of 10 and 30 is above its maximum of 20, so one bar
    // tests each end of the range.
    XyChart c = parsed("xychart-beta\nx-axis [a, b]\ny-axis 10 --> 20\nbar [5, 30]");
    XyChartLayout layout = layout_xychart(c);
    for (const XyBar& bar : layout.bars) {
        // The small allowance covers floating-point rounding when a bar ends exactly on the plot's
        // edge.
        EXPECT_GE(bar.box.y, layout.plot.y - 1e-9);
        EXPECT_LE(bar.box.bottom(), layout.plot.bottom() + 1e-9);
    }
}

class XyCorpus : public ::testing::TestWithParam<std::filesystem::path> {};

// Rendering covers the whole path from text to SVG in each theme. The layout is then computed
// separately from the parsed chart, with the legend setting left at its default, and compared with
// the stored dump.
TEST_P(XyCorpus, MatchesItsDumpAndDraws) {
    std::string text = testing::read_file(GetParam());
    for (Theme theme : {Theme::Default, Theme::Dark}) {
        Result result = render(text, RenderOptions{theme, {}});
        ASSERT_TRUE(result.ok()) << result.error().message;
        testing::expect_drawable(result.svg());
    }
    XyChart c = parsed(text);
    testing::expect_layout_dump(GetParam(), dump_xychart_layout(c, layout_xychart(c)));
}

INSTANTIATE_TEST_SUITE_P(Corpus, XyCorpus, ::testing::ValuesIn(testing::chart_corpus("xychart-")),
                         [](const auto& info) { return testing::case_name(info.param); });

} // namespace
} // namespace mermaid
