/*
 * Checks journey diagrams from source text to drawing: parsed tasks, sections and actors, the
 * position given for each error, the geometry of the layout, and corpus files rendered in the
 * default and dark themes. parse() reads the preamble first, since parse_journey() takes its body
 * and keyword offset; the layout tests hand the resulting diagram to layout_journey(), while the
 * corpus test also goes through render().
 */
#include "chart_test_support.h"
#include "journey_diagram.h"
#include "source_preamble.h"

namespace mermaid {
namespace {

JourneyDiagram parse(const std::string& text) {
    Preamble p = read_preamble(text);
    auto parsed = parse_journey(p.body, p.keyword_offset);
    // The ParseError is fetched only on failure, because GoogleTest evaluates a streamed message
    // only then; on success that std::get would throw. ASSERT cannot be used in a function that
    // returns a value, so a failed parse goes on to return an empty diagram.
    EXPECT_TRUE(std::holds_alternative<JourneyDiagram>(parsed))
        << std::get<ParseError>(parsed).what;
    return std::holds_alternative<JourneyDiagram>(parsed) ? std::get<JourneyDiagram>(parsed)
                                                          : JourneyDiagram{};
}

TEST(JourneyParser, TasksScoresActorsAndSections) {
    JourneyDiagram d = parse("journey\n  title Day\n  Wake up: 2\n  section Work\n"
                             "    Code : 5 : Zoe, Adam \n    Meet: 1: Adam\n");
    EXPECT_EQ(d.title.value_or(""), "Day");
    EXPECT_EQ(d.sections, std::vector<std::string>{"Work"});
    ASSERT_EQ(d.tasks.size(), 3u);
    EXPECT_EQ(d.tasks[0].section, -1); // before any section
    EXPECT_TRUE(d.tasks[0].actors.empty());
    EXPECT_EQ(d.tasks[1].text, "Code");
    EXPECT_EQ(d.tasks[1].score, 5);
    // Actors are numbered in name order, which sets their colours.
    EXPECT_EQ(d.actors, (std::vector<std::string>{"Adam", "Zoe"}));
    // Actors are stored as indices into d.actors but keep the order of the task line: "Zoe, Adam"
    // gives 1, 0 because Adam sorts first.
    EXPECT_EQ(d.tasks[1].actors, (std::vector<std::size_t>{1, 0}));
    EXPECT_EQ(d.tasks[2].section, 0);
}

class JourneyErrors : public ::testing::TestWithParam<testing::ErrorCase> {};
TEST_P(JourneyErrors, NameTheLineAndWhatWasExpected) {
    testing::expect_error(GetParam());
}
// The two numbers are the line and column, both counted from 1. A missing part is reported just
// past the text: "  Make tea" is 10 characters long, so the score is expected at column 11. A bad
// value is reported where it starts, as with "lots" at column 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, JourneyErrors,
    ::testing::Values(
        testing::ErrorCase{"no_score", "journey\n  Make tea", "expected ':' and a score", 2, 11},
        testing::ErrorCase{"word_score", "journey\nTea: lots: Me", "expected a score", 2, 6},
        testing::ErrorCase{"out_of_range", "journey\nTea: 7: Me", "out of range", 2, 6},
        testing::ErrorCase{"no_name", "journey\n: 3: Me", "expected a task name", 2, 1},
        testing::ErrorCase{"empty_section", "journey\nsection", "expected a section name", 2, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JourneyLayout, FacesDropWithTheScoreAndSectionsSpanTheirTasks) {
    JourneyDiagram d = parse("journey\nsection A\nt1: 5: X\nt2: 3: X\nsection B\nt3: 1: X, Y, Z\n");
    JourneyLayout layout = layout_journey(d);
    ASSERT_EQ(layout.tasks.size(), 3u);
    // y grows downwards, so scores 5, 3 and 1 must give rising y values.
    EXPECT_LT(layout.tasks[0].face.y, layout.tasks[1].face.y);
    EXPECT_LT(layout.tasks[1].face.y, layout.tasks[2].face.y);
    for (const PlacedJourneyTask& t : layout.tasks) {
        // The face hangs on the task's line, below the axis.
        EXPECT_DOUBLE_EQ(t.face.x, t.box.box.center().x);
        EXPECT_GT(t.face.y - 15, layout.axis_start.y);
        EXPECT_LT(t.face.y + 15, t.line_bottom);
    }
    ASSERT_EQ(layout.sections.size(), 2u);
    // Section A holds the first two tasks, so its box runs from the left edge of t1 to the right
    // edge of t2.
    EXPECT_DOUBLE_EQ(layout.sections[0].box.x, layout.tasks[0].box.box.x);
    EXPECT_DOUBLE_EQ(layout.sections[0].box.right(), layout.tasks[1].box.box.right());
    EXPECT_NE(layout.sections[0].fill, layout.sections[1].fill);
    EXPECT_EQ(layout.tasks[2].actor_dots.size(), 3u);
    EXPECT_LE(layout.tasks[2].actor_dots.back().x, layout.tasks[2].box.box.right());
    // The legend lists each actor once, left of the tasks.
    ASSERT_EQ(layout.legend_dots.size(), 3u);
    EXPECT_LT(layout.legend_text[0].x + text_width("X", FontStyle{16, false, false}),
              layout.tasks[0].box.box.x);
}

TEST(JourneyLayout, LongActorNamesPushTheTasksRight) {
    JourneyDiagram d = parse("journey\nt: 3: A very long actor name indeed\n");
    JourneyLayout layout = layout_journey(d);
    // The name is measured in the regular 16 px font to find where the legend ends; the first task
    // must start beyond that point.
    double legend_right =
        layout.legend_text[0].x + text_width(d.actors[0], FontStyle{16, false, false});
    EXPECT_LT(legend_right, layout.tasks[0].box.box.x);
}

class JourneyCorpus : public ::testing::TestWithParam<std::filesystem::path> {};
TEST_P(JourneyCorpus, LayoutMatchesTheDumpAndDraws) {
    std::string text = testing::read_file(GetParam());
    for (Theme theme : {Theme::Default, Theme::Dark}) {
        Result result = render(text, RenderOptions{theme, {}});
        ASSERT_TRUE(result.ok()) << result.error().message;
        testing::expect_drawable(result.svg());
    }
    // One dump serves both themes, as layout_journey() is given the diagram and no theme.
    JourneyDiagram d = parse(text);
    testing::expect_layout_dump(GetParam(), dump_journey_layout(d, layout_journey(d)));
}
INSTANTIATE_TEST_SUITE_P(Corpus, JourneyCorpus,
                         ::testing::ValuesIn(testing::chart_corpus("journey-")),
                         [](const auto& info) { return testing::case_name(info.param); });

} // namespace
} // namespace mermaid
