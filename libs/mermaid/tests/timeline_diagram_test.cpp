/*
 * Tests the timeline from source text to drawing. The parser tests check periods, events, sections
 * and the position of each error; the layout tests then place parsed text and compare boxes,
 * colours and lines with one another, with few fixed coordinates. The corpus test renders each
 * sample in both themes and compares its layout with a stored dump. The parse helper feeds the
 * layout tests, so a parser fault can show up there as well.
 */
#include "chart_test_support.h"
#include "source_preamble.h"
#include "timeline_diagram.h"

namespace mermaid {
namespace {

// A parse error is recorded as a test failure and an empty diagram is returned, so the caller
// carries on and needs a size assertion before it indexes.
TimelineDiagram parse(const std::string& text) {
    Preamble p = read_preamble(text);
    auto parsed = parse_timeline(p.body, p.keyword_offset);
    // GoogleTest evaluates the streamed message just when the check fails, so std::get<ParseError>
    // is not reached, and cannot throw, after a successful parse.
    EXPECT_TRUE(std::holds_alternative<TimelineDiagram>(parsed))
        << std::get<ParseError>(parsed).what;
    return std::holds_alternative<TimelineDiagram>(parsed) ? std::get<TimelineDiagram>(parsed)
                                                           : TimelineDiagram{};
}

TEST(TimelineParser, PeriodsEventsAndSections) {
    // The line that starts with a colon names no period, so its event joins the period before it
    // and 1990 ends up with three.
    TimelineDiagram d = parse("timeline\n  title History\n  1990 : One : Two\n"
                              "       : Three\n  section Later\n  2000\n  2010 : Four\n");
    EXPECT_EQ(d.title.value_or(""), "History");
    ASSERT_EQ(d.periods.size(), 3u);
    EXPECT_EQ(d.periods[0].text, "1990");
    EXPECT_EQ(d.periods[0].events, (std::vector<std::string>{"One", "Two", "Three"}));
    // Periods hold an index into sections; -1 marks one that comes before the first section line.
    EXPECT_EQ(d.periods[0].section, -1);
    EXPECT_TRUE(d.periods[1].events.empty());
    EXPECT_EQ(d.periods[2].section, 0);
    EXPECT_EQ(d.sections, std::vector<std::string>{"Later"});
}

class TimelineErrors : public ::testing::TestWithParam<testing::ErrorCase> {};
TEST_P(TimelineErrors, NameTheLineAndWhatWasExpected) {
    testing::expect_error(GetParam());
}
// The last two numbers are the line and column, both counted from 1. In the first case the colon
// follows two spaces, so column 3; in the second the word section fills columns 1 to 7, so the
// missing name is reported at 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimelineErrors,
    ::testing::Values(
        testing::ErrorCase{"event_first", "timeline\n  : lonely", "expected a period", 2, 3},
        testing::ErrorCase{"empty_section", "timeline\nsection  ", "expected a section name", 2, 8},
        testing::ErrorCase{"header_junk", "timeline sideways\n2000 : a", "unexpected token", 1,
                           10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimelineLayout, SectionsSpanTheirPeriodsAndEventsHangBelow) {
    // Section A has two periods, Empty has none and B has one, so periods[2] belongs to
    // sections[2].
    TimelineDiagram d = parse("timeline\nsection A\n1 : a : b\n2 : c\nsection Empty\nsection B\n"
                              "3 : d\n");
    TimelineLayout layout = layout_timeline(d, 16);
    ASSERT_EQ(layout.sections.size(), 3u);
    ASSERT_EQ(layout.periods.size(), 3u);
    EXPECT_DOUBLE_EQ(layout.sections[0].box.x, layout.periods[0].box.x);
    EXPECT_DOUBLE_EQ(layout.sections[0].box.right(), layout.periods[1].box.right());
    // The empty section keeps a column, so B stays above its own period.
    EXPECT_DOUBLE_EQ(layout.sections[2].box.x, layout.periods[2].box.x);
    EXPECT_GT(layout.sections[1].box.x, layout.periods[1].box.right());
    // Periods take their section's colour, sections differ.
    EXPECT_EQ(layout.periods[0].color, layout.sections[0].color);
    EXPECT_EQ(layout.periods[2].color, layout.sections[2].color);
    EXPECT_NE(layout.sections[0].color, layout.sections[2].color);
    // Events sit below the axis, stacked without overlap, in their period's column.
    ASSERT_EQ(layout.events.size(), 4u);
    // Events are listed period by period, so events[0] and events[1] are a and b, both in the
    // first column.
    EXPECT_DOUBLE_EQ(layout.events[0].box.x, layout.periods[0].box.x);
    EXPECT_GE(layout.events[1].box.y, layout.events[0].box.bottom());
    for (const TimelineBox& e : layout.events)
        EXPECT_GT(e.box.y, layout.axis_start.y);
    for (const TimelineBox& p : layout.periods) {
        EXPECT_LT(p.box.bottom(), layout.axis_start.y);
        EXPECT_GT(layout.axis_end.x, p.box.right());
    }
    // events[1] is the second box in the only stack of two, so the lines of periods with a single
    // event must reach below it as well.
    for (const auto& [from, to] : layout.event_lines)
        EXPECT_GT(to.y, layout.events[1].box.bottom());
}

TEST(TimelineLayout, WithoutSectionsEachPeriodHasItsColour) {
    // Each of the first two periods has one event, so events[1] is b and must match the colour of
    // periods[1].
    TimelineDiagram d = parse("timeline\n1 : a\n2 : b\n3\n");
    TimelineLayout layout = layout_timeline(d, 16);
    EXPECT_NE(layout.periods[0].color, layout.periods[1].color);
    EXPECT_NE(layout.periods[1].color, layout.periods[2].color);
    EXPECT_EQ(layout.events[1].color, layout.periods[1].color);
}

class TimelineCorpus : public ::testing::TestWithParam<std::filesystem::path> {};
TEST_P(TimelineCorpus, LayoutMatchesTheDumpAndDraws) {
    std::string text = testing::read_file(GetParam());
    for (Theme theme : {Theme::Default, Theme::Dark}) {
        Result result = render(text, RenderOptions{theme, {}});
        // A failed assertion leaves the test at once, so the dump is not compared when either
        // theme fails to render.
        ASSERT_TRUE(result.ok()) << result.error().message;
        testing::expect_drawable(result.svg());
    }
    // The layout takes no theme, so one dump serves both. The text is parsed again because the
    // render result is used for its SVG alone.
    TimelineDiagram d = parse(text);
    testing::expect_layout_dump(GetParam(), dump_timeline_layout(d, layout_timeline(d, 16)));
}
INSTANTIATE_TEST_SUITE_P(Corpus, TimelineCorpus,
                         ::testing::ValuesIn(testing::chart_corpus("timeline-")),
                         [](const auto& info) { return testing::case_name(info.param); });

} // namespace
} // namespace mermaid
