/*
 * Checks gantt charts from reading dates through parsing and layout to the drawn SVG. The time
 * tests call parse_date, format_time and axis_ticks directly, while the parser and layout tests go
 * through the local parse(), whose GanttDiagram layout_gantt then places at a width of 1200. Times
 * are compared as text through when(), to the minute. Corpus files are rendered in two themes and
 * their layout is compared with a dump.
 */
#include "chart_test_support.h"
#include "gantt_diagram.h"
#include "source_preamble.h"

namespace mermaid {
namespace {

// Records a failure and returns an empty diagram when the text is rejected. The ASSERT macros
// cannot be used here because they need a function returning void.
GanttDiagram parse(const std::string& text) {
    Preamble p = read_preamble(text);
    auto parsed = parse_gantt(p.body, p.keyword_offset);
    EXPECT_TRUE(std::holds_alternative<GanttDiagram>(parsed)) << std::get<ParseError>(parsed).what;
    return std::holds_alternative<GanttDiagram>(parsed) ? std::get<GanttDiagram>(parsed)
                                                        : GanttDiagram{};
}

std::string when(GanttTime t) {
    return format_time(t, "%Y-%m-%d %H:%M");
}

TEST(GanttTime, DatesReadByFormat) {
    struct Case {
        const char* text;
        const char* format;
        const char* expected; // "" for unreadable
    };
    // The whole text has to match the format, so a trailing x is refused. Parts the format lacks
    // come from the epoch: '3:30 pm' lands on 1970-01-01. 'X' reads Unix seconds, and when() drops
    // the last 20 seconds of 22:13:20.
    const Case cases[] = {
        {"2014-01-06", "YYYY-MM-DD", "2014-01-06 00:00"},
        {"2024-02-29 13:05", "YYYY-MM-DD HH:mm", "2024-02-29 13:05"},
        {"06/01/14", "DD/MM/YY", "2014-01-06 00:00"},
        {"Jan 6 2014", "MMM D YYYY", "2014-01-06 00:00"},
        {"3:30 pm", "h:mm a", "1970-01-01 15:30"},
        {"1700000000", "X", "2023-11-14 22:13"},
        {"[day] 2014.01.06", "[[day]] YYYY.MM.DD", "2014-01-06 00:00"}, // bracketed literal
        {"2023-02-29", "YYYY-MM-DD", ""},                               // no such day
        {"2014-1-6", "YYYY-MM-DD", "2014-01-06 00:00"}, // one digit is enough, as Mermaid reads
        {"2014-01-06x", "YYYY-MM-DD", ""},
        {"", "YYYY-MM-DD", ""},
    };
    for (const Case& c : cases) {
        auto t = parse_date(c.text, c.format);
        EXPECT_EQ(t ? when(*t) : "", c.expected) << c.text << " as " << c.format;
    }
}

TEST(GanttTime, AxisFormatsAndTicks) {
    GanttTime t = *parse_date("2014-01-07 09:05", "YYYY-MM-DD HH:mm");
    EXPECT_EQ(format_time(t, "%Y-%m-%d"), "2014-01-07");
    EXPECT_EQ(format_time(t, "%d %b %y, %A %I:%M %p %%"), "07 Jan 14, Tuesday 09:05 AM %");
    EXPECT_EQ(format_time(t, "%-d/%-m %j"), "7/1 007");

    // Without an interval, axis_ticks picks the step from the length of the range.
    auto labels = [](const char* from, const char* to, std::optional<std::string> interval = {}) {
        std::string out;
        for (GanttTime tick :
             axis_ticks(*parse_date(from, "YYYY-MM-DD"), *parse_date(to, "YYYY-MM-DD"), interval))
            out += format_time(tick, "%m-%d ");
        return out;
    };
    // About ten ticks: every second day of the month for three weeks, Sundays for two months.
    EXPECT_EQ(labels("2014-01-06", "2014-01-30"),
              "01-07 01-09 01-11 01-13 01-15 01-17 01-19 01-21 01-23 01-25 01-27 01-29 ");
    EXPECT_EQ(labels("2014-01-01", "2014-03-01"),
              "01-05 01-12 01-19 01-26 02-02 02-09 02-16 02-23 ");
    // Both ends of the range can carry a tick: the thirteenth label is 2015-01-01, shown without
    // its year.
    EXPECT_EQ(labels("2014-01-01", "2015-01-01"),
              "01-01 02-01 03-01 04-01 05-01 06-01 07-01 08-01 09-01 10-01 11-01 12-01 01-01 ");
    EXPECT_EQ(labels("2014-01-01", "2014-01-20", "1week"), "01-05 01-12 01-19 ");
}

TEST(GanttParser, TasksResolveStartsEndsAndTags) {
    // A ends on 3 January, which starts B. D waits for a1 and c9, which end on the 3rd and the
    // 6th, so it starts on the 6th and one week takes it to the 13th. Since references may point
    // forward, starts cannot be settled in a single pass in text order.
    GanttDiagram d = parse("gantt\n"
                           "dateFormat YYYY-MM-DD\n"
                           "section One\n"
                           "A :done, crit, a1, 2024-01-01, 2d\n"
                           "B :after a1, 12h\n"
                           "C :2024-01-10, 2024-01-12\n"
                           "section Two\n"
                           "D :active, d1, after a1 c9, 1w\n"
                           "E :milestone, 2024-01-02, until d1\n" // ends where d1 starts
                           "C9 :c9, 2024-01-05, 1d\n");           // named before it is defined
    ASSERT_EQ(d.tasks.size(), 6u);
    EXPECT_TRUE(d.tasks[0].done && d.tasks[0].crit && !d.tasks[0].active);
    EXPECT_EQ(d.tasks[0].id, "a1");
    EXPECT_EQ(when(d.tasks[0].end), "2024-01-03 00:00");
    EXPECT_EQ(when(d.tasks[1].start), "2024-01-03 00:00");
    EXPECT_EQ(when(d.tasks[1].end), "2024-01-03 12:00");
    // An end date means the midnight that begins that day, so C does not cover the 12th itself.
    EXPECT_EQ(when(d.tasks[2].end), "2024-01-12 00:00");
    EXPECT_EQ(d.tasks[3].section, 1);
    EXPECT_EQ(when(d.tasks[3].start), "2024-01-06 00:00"); // the later of a1 and c9
    EXPECT_EQ(when(d.tasks[3].end), "2024-01-13 00:00");
    EXPECT_TRUE(d.tasks[4].milestone);
    EXPECT_EQ(when(d.tasks[4].end), "2024-01-06 00:00");
}

TEST(GanttParser, ExcludedDaysLengthenTasks) {
    // 2014-01-09 is a Thursday: three working days end on Tuesday the 14th.
    GanttDiagram d = parse("gantt\nexcludes weekends, 2014-01-20\n"
                           "A :a, 2014-01-09, 3d\nB :after a, 5d\nC :2014-01-09, 2014-01-11\n");
    // The 9th, 10th and 13th are worked; the end is the midnight after the last of them.
    EXPECT_EQ(when(d.tasks[0].end), "2014-01-14 00:00");
    // From Tuesday: five days skip a weekend and the excluded Monday.
    EXPECT_EQ(when(d.tasks[1].end), "2014-01-22 00:00");
    // A fixed end date is kept.
    EXPECT_EQ(when(d.tasks[2].end), "2014-01-11 00:00");
    EXPECT_TRUE(d.excluded(*parse_date("2014-01-20", "YYYY-MM-DD")));
    EXPECT_FALSE(d.excluded(*parse_date("2014-01-21", "YYYY-MM-DD")));

    // An included day is worked although it is a Saturday; a Friday weekend moves the days off.
    GanttDiagram friday = parse("gantt\nexcludes weekends\nweekend friday\nincludes 2014-01-11\n"
                                "A :2014-01-09, 3d\n");
    // With the weekend starting on Friday, the 10th and 11th are off, but the includes line brings
    // the 11th back. The 12th is an ordinary working day, so the third day ends as the 13th
    // begins.
    EXPECT_EQ(when(friday.tasks[0].end), "2014-01-13 00:00"); // Thursday, Saturday, Sunday
    EXPECT_TRUE(friday.excluded(*parse_date("2014-01-10", "YYYY-MM-DD")));
    EXPECT_FALSE(friday.excluded(*parse_date("2014-01-12", "YYYY-MM-DD")));
}

// Inside mermaid, plain testing:: finds the project's own helpers, so GoogleTest has to be written
// with the leading colons.
class GanttErrors : public ::testing::TestWithParam<testing::ErrorCase> {};
TEST_P(GanttErrors, NameTheLineAndWhatWasExpected) {
    testing::expect_error(GetParam());
}
INSTANTIATE_TEST_SUITE_P(
    Cases, GanttErrors,
    ::testing::Values(
        testing::ErrorCase{"no_colon", "gantt\n  Task one", "unexpected token 'Task'", 2, 3},
        testing::ErrorCase{"bad_date", "gantt\nA :2024-13-01, 1d", "invalid date '2024-13-01'", 2,
                           4},
        testing::ErrorCase{"bad_end", "gantt\nA :2024-01-01, soon", "unexpected token 'soon'", 2,
                           4},
        testing::ErrorCase{"unknown_after", "gantt\nA :a, 2024-01-01, 1d\nB :after zz, 1d",
                           "unknown task 'zz'", 3, 4},
        testing::ErrorCase{"cycle", "gantt\nA :a, after b, 1d\nB :b, after a, 1d",
                           "depends on itself", 2, 4},
        testing::ErrorCase{"first_without_start", "gantt\n\nA :3d", "needs a start date", 3, 4},
        testing::ErrorCase{"bad_exclude", "gantt\nexcludes someday\nA :2024-01-01, 1d",
                           "unexpected token 'someday'", 2, 10},
        testing::ErrorCase{"no_tasks", "gantt\ntitle Empty", "no tasks", 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GanttLayout, BarsFollowTimeAndTextMovesOutOfShortBars) {
    GanttDiagram d = parse("gantt\nsection S\nShort bar with a long name :a, 2024-01-01, 1d\n"
                           "Long :after a, 9d\nEnd of chart with a long name :2024-01-10, 1d\n");
    // The tasks span ten days, 1 to 11 January, between margins of 75. That leaves 1050 units, or
    // 105 a day on a linear scale, too narrow for the two long names.
    GanttLayout layout = layout_gantt(d, 1200);
    ASSERT_EQ(layout.tasks.size(), 3u);
    EXPECT_DOUBLE_EQ(layout.tasks[0].bar.x, 75);
    EXPECT_DOUBLE_EQ(layout.tasks[1].bar.x, layout.tasks[0].bar.right());
    EXPECT_NEAR(layout.tasks[1].bar.right(), 1200 - 75, 1e-9);
    EXPECT_EQ(layout.tasks[0].placement, PlacedGanttTask::Anchor::Right);
    EXPECT_EQ(layout.tasks[1].placement, PlacedGanttTask::Anchor::Inside);
    // No room on the right at the end of the axis: the text goes to the left.
    EXPECT_EQ(layout.tasks[2].placement, PlacedGanttTask::Anchor::Left);
    // Each bar starts at or below the bottom of the one before it, so rows keep the task order and
    // do not overlap.
    for (std::size_t i = 1; i < layout.tasks.size(); ++i)
        EXPECT_GE(layout.tasks[i].bar.y, layout.tasks[i - 1].bar.bottom());
}

TEST(GanttSvg, DoesNotChangeWithTheClock) {
    // No "today" line: the same text gives the same picture, and nothing red beyond crit bars.
    std::string text = "gantt\ntodayMarker on\nA :2000-01-01, 2d\n";
    Result a = render(text), b = render(text);
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(a.svg(), b.svg());
    // No task here is marked crit, so the test can ask for no red at all.
    EXPECT_EQ(a.svg().find("#ff0000"), std::string::npos);
}

class GanttCorpus : public ::testing::TestWithParam<std::filesystem::path> {};
TEST_P(GanttCorpus, LayoutMatchesTheDumpAndDraws) {
    std::string text = testing::read_file(GetParam());
    for (Theme theme : {Theme::Default, Theme::Dark}) {
        Result result = render(text, RenderOptions{theme, {}});
        ASSERT_TRUE(result.ok()) << result.error().message;
        testing::expect_drawable(result.svg());
    }
    // The layout takes no theme, so one dump serves both renderings.
    GanttDiagram d = parse(text);
    testing::expect_layout_dump(GetParam(), dump_gantt_layout(d, layout_gantt(d, 1200)));
}
// The corpus is listed when tests are registered, before any of them runs, and each path becomes a
// test of its own.
INSTANTIATE_TEST_SUITE_P(Corpus, GanttCorpus, ::testing::ValuesIn(testing::chart_corpus("gantt-")),
                         [](const auto& info) { return testing::case_name(info.param); });

} // namespace
} // namespace mermaid
