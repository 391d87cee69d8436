// Radar charts: axes, curves by position or by axis name, range, graticule and legend.
#include "chart_test_support.h"
#include "radar_layout.h"
#include "radar_parser.h"
#include "source_preamble.h"

#include <cmath>

namespace mermaid {
namespace {

// Runs the two steps the parser needs: the preamble is read first, because its body and keyword
// offset are the parser's input. A failed parse is recorded with EXPECT, since ASSERT can't be
// used in a function that returns a value. The caller then goes on with an empty diagram, so tests
// check sizes with ASSERT before they index. The ParseError is fetched only when the expectation
// fails; on success that std::get would throw.
RadarDiagram parsed(const std::string& text) {
    Preamble p = read_preamble(text);
    auto result = parse_radar(p.body, p.keyword_offset);
    EXPECT_TRUE(std::holds_alternative<RadarDiagram>(result)) << std::get<ParseError>(result).what;
    return std::holds_alternative<RadarDiagram>(result) ? std::get<RadarDiagram>(result)
                                                        : RadarDiagram{};
}

TEST(RadarParser, AxesCurvesAndOptions) {
    RadarDiagram d = parsed("radar-beta\n"
                            "  title Grades\n"
                            "  axis m[\"Math\"], s[\"Science\"]\n"
                            "  axis e\n"
                            "  curve a[\"Alice\"]{1, 2.5, 3}, b{ e: 9, m: 7 }\n"
                            "  max 10\n  min -1\n  ticks 3\n  graticule polygon\n"
                            "  showLegend false\n");
    EXPECT_EQ(d.title, "Grades");
    ASSERT_EQ(d.axes.size(), 3u);
    EXPECT_EQ(d.axes[0], (RadarAxis{"m", "Math"}));
    // An axis written without a bracketed label uses its name as the label.
    EXPECT_EQ(d.axes[2], (RadarAxis{"e", "e"}));
    ASSERT_EQ(d.curves.size(), 2u);
    // Values without names are taken by position, so 1, 2.5 and 3 belong to m, s and e.
    EXPECT_EQ(d.curves[0], (RadarCurve{"a", "Alice", {1, 2.5, 3}}));
    // Values by axis name land in axis order; a missing axis is 0.
    EXPECT_EQ(d.curves[1].values, (std::vector<double>{7, 0, 9}));
    EXPECT_EQ(d.max, 10);
    EXPECT_EQ(d.min, -1);
    EXPECT_EQ(d.ticks, 3);
    EXPECT_EQ(d.graticule, RadarGraticule::Polygon);
    EXPECT_FALSE(d.show_legend);
}

TEST(RadarParser, ErrorsWithPositions) {
    const testing::ErrorCase cases[] = {
        {"keyword", "radar-beta\n  axes a, b", "unexpected token 'axes', expected axis", 2, 3},
        {"unknown axis", "radar-beta\naxis a, b\ncurve c{ z: 1 }", "unknown axis 'z'", 3, 10},
        {"mixed", "radar-beta\naxis a, b\ncurve c{ a: 1, 2 }", "all by axis or all in order", 3,
         18},
        {"brace", "radar-beta\naxis a\ncurve c{1, 2", "expected ',' or '}'", 3, 13},
        {"graticule", "radar-beta\naxis a\ngraticule square", "expected circle or polygon", 3, 11},
        {"ticks", "radar-beta\naxis a\nticks 0", "expected a tick count", 3, 7},
        {"max", "radar-beta\naxis a\nmax lots", "expected a number", 3, 5},
        {"no axes", "radar-beta\ntitle Empty", "has no axes", 1, 1},
    };
    for (const auto& c : cases) {
        // Adds the case's name to failures raised inside the shared helper, which would otherwise
        // not tell the rows apart.
        SCOPED_TRACE(c.name);
        testing::expect_error(c);
    }
}

TEST(RadarLayout, ValuesScaleBetweenMinAndMaxAlongTheirAxes) {
    RadarDiagram d = parsed("radar-beta\naxis a, b, c, d\ncurve x{10, 5, 0, 20}\nmin 0\nmax 10");
    RadarLayout layout = layout_radar(d);
    // Measures from the chart's centre, so a value can be checked without knowing the direction of
    // its axis.
    auto distance = [&](Point p) {
        return std::hypot(p.x - layout.center.x, p.y - layout.center.y);
    };
    const auto& points = layout.curves[0];
    EXPECT_NEAR(distance(points[0]), layout.radius, 1e-9);
    // 5 lies halfway between min 0 and max 10, so its point stands at half the radius.
    EXPECT_NEAR(distance(points[1]), layout.radius / 2, 1e-9);
    EXPECT_NEAR(distance(points[2]), 0, 1e-9);
    EXPECT_NEAR(distance(points[3]), layout.radius, 1e-9); // past max: at the rim, not beyond
    // The first axis points straight up, the others clockwise.
    EXPECT_NEAR(layout.axis_ends[0].x, layout.center.x, 1e-9);
    // SVG's y grows downwards, so "up" means a smaller y than the centre. With four axes the
    // second is a quarter turn on, which puts it to the right.
    EXPECT_LT(layout.axis_ends[0].y, layout.center.y);
    EXPECT_GT(layout.axis_ends[1].x, layout.center.x);
    // Without max the largest value is the rim.
    RadarLayout automatic = layout_radar(parsed("radar-beta\naxis a, b\ncurve x{4, 8}"));
    // The text sets neither max nor ticks: the rim comes from the larger of 4 and 8, and five
    // rings are drawn, the last of them on the rim.
    EXPECT_EQ(automatic.max, 8);
    EXPECT_EQ(automatic.ring_radii.size(), 5u);
    EXPECT_NEAR(automatic.ring_radii.back(), automatic.radius, 1e-9);
}

TEST(RadarLayout, CurvePathPassesThroughEveryPoint) {
    std::vector<Point> points{{0, -10}, {10, 0}, {0, 10}, {-10, 0}};
    std::string path = radar_curve_path(points, 0.17);
    // A fragment that ends in " C" is a point where one cubic segment ends and the next begins.
    // The last fragment shows that the path returns to its first point before it closes. The
    // control points are left unchecked, so a change of tension alone doesn't break this test.
    for (const char* p : {"M0,-10", " 10,0 C", " 0,10 C", " -10,0 C", " 0,-10Z"})
        EXPECT_NE(path.find(p), std::string::npos) << p << " in " << path;
}

// Labels grow away from the chart, so none runs back over its axis or the rim; polygon
// graticules get straight curves.
TEST(RadarSvg, AxisLabelsGrowOutwardsAndPolygonsStayStraight) {
    Result result = render("radar-beta\naxis up, right, down, left\ncurve x{1, 2, 3, 4}\n"
                           "graticule polygon\n");
    ASSERT_TRUE(result.ok());
    const std::string& svg = result.svg();
    // Finds the label as element text, searches backwards for the nearest opening text tag, and
    // reads the anchor from there. The 13 is the length of the attribute's name, equals sign and
    // opening quote. The label has to be in the drawing for the result to mean anything.
    auto anchor_of = [&](const std::string& label) {
        std::size_t at = svg.rfind("<text", svg.find(">" + label + "<"));
        std::size_t a = svg.find("text-anchor=\"", at) + 13;
        return svg.substr(a, svg.find('"', a) - a);
    };
    // Labels above and below the chart are centred on their axis. The right one starts at its
    // position and the left one ends there, so both run away from the rim.
    EXPECT_EQ(anchor_of("up"), "middle");
    EXPECT_EQ(anchor_of("right"), "start");
    EXPECT_EQ(anchor_of("down"), "middle");
    EXPECT_EQ(anchor_of("left"), "end");
    RadarLayout layout = layout_radar(parsed("radar-beta\naxis up, right, down, left\n"));
    // Past the rim by a twentieth and a few pixels more.
    EXPECT_NEAR(layout.center.y - layout.axis_labels[0].y, layout.radius * 1.05 + 4, 1e-9);
    EXPECT_EQ(svg.find(" C"), std::string::npos); // no smooth curve among polygons
}

class RadarCorpus : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(RadarCorpus, MatchesItsDumpAndDraws) {
    std::string text = testing::read_file(GetParam());
    // The drawing is checked in both themes, but the layout is dumped once below, because
    // layout_radar takes no theme.
    for (Theme theme : {Theme::Default, Theme::Dark}) {
        Result result = render(text, RenderOptions{theme, {}});
        ASSERT_TRUE(result.ok()) << result.error().message;
        testing::expect_drawable(result.svg());
    }
    RadarDiagram d = parsed(text);
    testing::expect_layout_dump(GetParam(), dump_radar_layout(d, layout_radar(d)));
}

INSTANTIATE_TEST_SUITE_P(Corpus, RadarCorpus, ::testing::ValuesIn(testing::chart_corpus("radar-")),
                         [](const auto& info) { return testing::case_name(info.param); });

} // namespace
} // namespace mermaid
