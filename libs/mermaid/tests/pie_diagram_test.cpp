/*
 * Checks pie charts at three stages: the parsed model, the layout computed from it and the
 * rendered SVG. The parser and layout tests go through a local helper that reads the preamble and
 * then parses, while the SVG and error tests hand over the whole text. Small inputs with simple
 * ratios make the expected angles and percentages easy to work out by hand. The corpus tests at
 * the end render each sample file in two themes and compare its layout with a stored dump.
 */
#include "chart_test_support.h"
#include "pie_diagram.h"
#include "source_preamble.h"

#include <cmath>
#include <numbers>

namespace mermaid {
namespace {

// On a parse error this records a failure and returns an empty chart, so callers must check sizes
// before they index into the slices.
PieChart parse(const std::string& text) {
    Preamble p = read_preamble(text);
    auto parsed = parse_pie(p.body, p.keyword_offset);
    EXPECT_TRUE(std::holds_alternative<PieChart>(parsed)) << std::get<ParseError>(parsed).what;
    return std::holds_alternative<PieChart>(parsed) ? std::get<PieChart>(parsed) : PieChart{};
}

// The parser splits at the colon after the closing quote, so "a:b" stays one label. Entity codes
// such as "#9829;" are kept as written here; the layout turns them into characters. A value of 0
// is accepted and kept as a slice.
TEST(PieParser, ReadsHeaderWordsSlicesAndTitle) {
    struct Case {
        const char* text;
        bool show_data;
        const char* title;
        std::vector<std::pair<std::string, double>> slices;
    };
    const Case cases[] = {
        {"pie\n\"A\" : 1\n\"B\":2.5", false, "", {{"A", 1}, {"B", 2.5}}},
        {"pie showData\n  title  Pets  \n  \"Dogs\" : 3", true, "Pets", {{"Dogs", 3}}},
        {"pie title Inline title\n\"x\" : 0", false, "Inline title", {{"x", 0}}},
        {"pie showData title Both\n%% comment\n\n\"a:b\" : 4", true, "Both", {{"a:b", 4}}},
        // A repeated label keeps its first value.
        {"pie\n\"A\" : 1\n\"A\" : 9\n\"#9829;\" : 2", false, "", {{"A", 1}, {"#9829;", 2}}},
    };
    for (const Case& c : cases) {
        PieChart chart = parse(c.text);
        EXPECT_EQ(chart.show_data, c.show_data) << c.text;
        // value_or makes a chart without a title compare equal to the empty string in the table.
        EXPECT_EQ(chart.title.value_or(""), c.title) << c.text;
        ASSERT_EQ(chart.slices.size(), c.slices.size()) << c.text;
        for (std::size_t i = 0; i < c.slices.size(); ++i) {
            EXPECT_EQ(chart.slices[i].label, c.slices[i].first);
            EXPECT_EQ(chart.slices[i].value, c.slices[i].second);
        }
    }
}

// Positions count from 1 and point at where the missing piece was expected. For the unclosed
// label, the line "Dogs : 3 with its opening quote is 9 characters long, so the error is at column
// 10, just past the end. The case names also become test names, which is why they use underscores
// and not spaces.
class PieErrors : public ::testing::TestWithParam<testing::ErrorCase> {};
TEST_P(PieErrors, NameTheLineAndWhatWasExpected) {
    testing::expect_error(GetParam());
}
INSTANTIATE_TEST_SUITE_P(
    Cases, PieErrors,
    ::testing::Values(
        testing::ErrorCase{"bare_word", "pie\n  Dogs : 3", "unexpected token 'Dogs'", 2, 3},
        testing::ErrorCase{"open_label", "pie\n\"Dogs : 3", "expected '\"'", 2, 10},
        testing::ErrorCase{"no_colon", "pie\n\"Dogs\" 3", "expected ':'", 2, 7},
        testing::ErrorCase{"not_a_number", "pie\n\"Dogs\" : many", "expected a number", 2, 10},
        testing::ErrorCase{"negative", "pie\n\n\"Dogs\" : -4", "negative", 3, 10}),
    [](const auto& info) { return std::string(info.param.name); });

// The values 1, 0 and 3 add up to 4, so the first wedge covers a quarter turn, 0 to pi/2, and the
// last runs on to 2 pi. Since the zero slice gets no wedge, slices[1] is "B", whereas the legend
// keeps three entries; the two lists can't be matched by index.
TEST(PieLayout, SlicesFollowTheInputAndShareTheCircle) {
    PieChart chart = parse("pie\n\"A\" : 1\n\"Empty\" : 0\n\"B\" : 3");
    PieLayout layout = layout_pie(chart);
    ASSERT_EQ(layout.slices.size(), 2u); // no wedge for a zero value
    EXPECT_DOUBLE_EQ(layout.slices[0].start_angle, 0);
    EXPECT_NEAR(layout.slices[0].end_angle, std::numbers::pi / 2, 1e-9);
    EXPECT_NEAR(layout.slices[1].end_angle, 2 * std::numbers::pi, 1e-9);
    EXPECT_EQ(layout.slices[0].percent, "25%");
    EXPECT_EQ(layout.slices[1].percent, "75%");
    // The legend still lists every slice, in order, without overlapping.
    ASSERT_EQ(layout.legend.size(), 3u);
    for (std::size_t i = 1; i < layout.legend.size(); ++i)
        EXPECT_GE(layout.legend[i].swatch.y, layout.legend[i - 1].swatch.bottom());
    // Each percentage sits inside its own wedge.
    for (const PlacedSlice& s : layout.slices) {
        // Swapping the arguments of atan2 and negating dy measures the angle clockwise from twelve
        // o'clock, the way the wedges are laid out, as y grows downwards. atan2 returns negative
        // angles for the left half, so a full turn is added there. A label at the middle of the
        // second wedge, 5 pi/4, comes out as -3 pi/4 and is brought back to 5 pi/4.
        double dx = s.label_center.x - layout.center.x, dy = s.label_center.y - layout.center.y;
        double angle = std::atan2(dx, -dy);
        if (angle < 0)
            angle += 2 * std::numbers::pi;
        EXPECT_GT(angle, s.start_angle);
        EXPECT_LT(angle, s.end_angle);
        EXPECT_LT(std::hypot(dx, dy), layout.radius);
    }
}

// The total is 1000, so the tiny slice is 0.5% and falls below the one percent limit. The other is
// 99.5%, which is shown rounded as 100%, while its wedge is stretched over the full circle.
TEST(PieLayout, SlicesUnderAHundredthGetNoWedgeButKeepTheirLegendEntry) {
    PieChart chart = parse("pie\n\"A\" : 995\n\"tiny\" : 5");
    PieLayout layout = layout_pie(chart);
    ASSERT_EQ(layout.slices.size(), 1u);
    EXPECT_NEAR(layout.slices[0].end_angle, 2 * std::numbers::pi, 1e-9); // the rest fill it
    EXPECT_EQ(layout.slices[0].percent, "100%"); // of the whole, the tiny slice included
    EXPECT_EQ(layout.legend.size(), 2u);
}

// In PieOptions the first number places the percentage labels as a fraction of the radius, and the
// second sizes the hole the same way. The layout made with default options serves as the reference
// for the donut's radius.
TEST(PieLayout, LegendPositionsHoleAndLabelRadius) {
    PieChart chart = parse("pie\n\"A wide legend entry\" : 1\n\"B\" : 3");
    const PieLayout right = layout_pie(chart);
    struct Case {
        const char* name;
        PieLegendPosition position;
        bool beside, above, below;
    } cases[] = {{"left", PieLegendPosition::Left, true, false, false},
                 {"top", PieLegendPosition::Top, false, true, false},
                 {"bottom", PieLegendPosition::Bottom, false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PieLayout layout = layout_pie(chart, PieOptions{0.75, 0, c.position});
        const Rect& first = layout.legend.front().swatch;
        const Rect& last = layout.legend.back().swatch;
        if (c.beside) {
            // The extra 100 leaves room for the entry's text: it isn't enough for the swatch alone
            // to be left of the pie.
            EXPECT_LT(first.x + 100, layout.center.x - layout.radius);
        }
        if (c.above) {
            // The last entry is the lowest one, so if it clears the top of the pie the whole
            // legend does. Below the pie the same argument holds for the first entry.
            EXPECT_LT(last.bottom(), layout.center.y - layout.radius);
        }
        if (c.below) {
            EXPECT_GT(first.y, layout.center.y + layout.radius);
        }
        // The frame holds the pie and the whole legend.
        EXPECT_LE(layout.bounds.y, std::min(first.y, layout.center.y - layout.radius));
        EXPECT_GE(layout.bounds.bottom(), std::max(last.bottom(), layout.center.y + layout.radius));
        EXPECT_GE(layout.bounds.right(), layout.center.x + layout.radius);
    }
    PieLayout donut = layout_pie(chart, PieOptions{0.5, 0.4, PieLegendPosition::Right});
    EXPECT_NEAR(donut.inner_radius, right.radius * 0.4, 1e-9);
    // With a label fraction of 0.5 the label sits at half the outer radius. The hole of 0.4 does
    // not shift it.
    const Point label = donut.slices[0].label_center;
    EXPECT_NEAR(std::hypot(label.x - donut.center.x, label.y - donut.center.y), donut.radius / 2,
                1e-9);
    Result rendered = render("%%{init: {'pie': {'donutHole': 0.4}}}%%\npie\n\"all\" : 5");
    ASSERT_TRUE(rendered.ok());
    // The hole size comes from the init directive in the text, so this also covers the way from
    // the config to the drawing.
    EXPECT_EQ(rendered.svg().find("<circle cx=\"225\" cy=\"225\" r=\"185\""),
              std::string::npos); // a ring, not a full disc
    testing::expect_drawable(rendered.svg());
}

TEST(PieLayout, ShowDataAddsValuesAndTheLegendFitsTheWidth) {
    PieChart chart = parse("pie showData\n\"A long legend entry\" : 42.5");
    PieLayout layout = layout_pie(chart);
    ASSERT_EQ(layout.legend.size(), 1u);
    EXPECT_EQ(layout.legend[0].text, "A long legend entry [42.5]");
    // Adds the measured text width to the baseline's start to find where the entry ends, which
    // must lie within the bounds or the text would be cut off.
    double right = layout.legend[0].baseline.x +
                   text_width(layout.legend[0].text, FontStyle{17, false, false});
    EXPECT_LE(right, layout.bounds.right());
    // Entity codes are shown as their characters.
    EXPECT_EQ(layout_pie(parse("pie\n\"#9829; love\" : 1")).legend[0].text, "\u2665 love");
}

// Equal values give the three slices the same share, leaving input order to decide the colours.
// find returns the first occurrence, so the comparison checks that the first slice colour turns up
// earlier in the SVG than the second.
TEST(PieSvg, SlicesUseTheThemesColourOrder) {
    std::string text = "pie\n\"a\" : 1\n\"b\" : 1\n\"c\" : 1";
    Result light = render(text);
    Result dark = render(text, RenderOptions{dark_theme(), {}});
    ASSERT_TRUE(light.ok() && dark.ok());
    std::size_t first = light.svg().find("#ececff"), second = light.svg().find("#ffffde");
    EXPECT_NE(first, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_NE(dark.svg().find("#0b0000"), std::string::npos);
    EXPECT_NE(dark.svg().find("#4d1037"), std::string::npos);
    // A theme variable replaces one slice colour.
    Result custom = render("%%{init: {'themeVariables': {'pie2': '#123456'}}}%%\n" + text);
    ASSERT_TRUE(custom.ok());
    EXPECT_NE(custom.svg().find("#123456"), std::string::npos);
}

// A lone slice starts and ends at the same point, and SVG draws nothing for an arc whose two ends
// coincide, so this case can't be drawn like an ordinary wedge.
TEST(PieSvg, ASingleSliceIsAFullDisc) {
    Result result = render("pie\n\"all\" : 5");
    ASSERT_TRUE(result.ok());
    EXPECT_NE(result.svg().find("100%"), std::string::npos);
    testing::expect_drawable(result.svg());
}

class PieCorpus : public ::testing::TestWithParam<std::filesystem::path> {};
TEST_P(PieCorpus, LayoutMatchesTheDumpAndDraws) {
    std::string text = testing::read_file(GetParam());
    PieChart chart = parse(text);
    Preamble p = read_preamble(text);
    // A title in the chart itself wins over the one from the front matter. It has to be filled in
    // before the dump, which is given the chart as well as the layout.
    if (!chart.title)
        chart.title = p.title;
    for (Theme theme : {Theme::Default, Theme::Dark}) {
        Result result = render(text, RenderOptions{theme, {}});
        ASSERT_TRUE(result.ok()) << result.error().message;
        testing::expect_drawable(result.svg());
    }
    testing::expect_layout_dump(GetParam(), dump_pie_layout(chart, layout_pie(chart)));
}
INSTANTIATE_TEST_SUITE_P(Corpus, PieCorpus, ::testing::ValuesIn(testing::chart_corpus("pie-")),
                         [](const auto& info) { return testing::case_name(info.param); });

} // namespace
} // namespace mermaid
