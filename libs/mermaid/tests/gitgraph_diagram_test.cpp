// Git graphs: commits, branches, merges and cherry-picks; lanes, dots and arrows.
#include "chart_test_support.h"
#include "gitgraph_layout.h"
#include "gitgraph_parser.h"
#include "source_preamble.h"
#include "svg_writer.h"

#include <regex>

namespace mermaid {
namespace {

// Parses with default options, under which the initial branch is main. Rejected text is recorded
// as a failure and gives an empty graph.
GitGraph parsed(const std::string& text) {
    Preamble p = read_preamble(text);
    auto result = parse_gitgraph(p.body, p.keyword_offset);
    EXPECT_TRUE(std::holds_alternative<GitGraph>(result)) << std::get<ParseError>(result).what;
    return std::holds_alternative<GitGraph>(result) ? std::get<GitGraph>(result) : GitGraph{};
}

// Several checks rely on the commit positions this text produces: 0 is a on main, 1 is b and 2 an
// unnamed commit on dev, 3 is c on main, 4 merges dev into main, and 5 picks c onto dev. 'branch
// dev' also switches to dev, so b lands there without a checkout.
const std::string kHistory = "gitGraph\n"
                             "  commit id: \"a\" tag: \"v1\"\n"
                             "  branch dev\n"
                             "  commit id: \"b\" type: HIGHLIGHT\n"
                             "  commit type: REVERSE\n"
                             "  checkout main\n"
                             "  commit id: \"c\"\n"
                             "  merge dev tag: \"v2\"\n"
                             "  switch dev\n"
                             "  cherry-pick id: \"c\"\n";

TEST(GitParser, StatementsBuildTheHistory) {
    GitGraph g = parsed(kHistory);
    ASSERT_EQ(g.branches.size(), 2u);
    EXPECT_EQ(g.branches[0].name, "main");
    EXPECT_EQ(g.branches[1].name, "dev");
    // Commits are stored in the order of their statements; branch and parents hold positions, not
    // names or ids.
    ASSERT_EQ(g.commits.size(), 6u);
    EXPECT_EQ(g.commits[0].tags, (std::vector<std::string>{"v1"}));
    EXPECT_EQ(g.commits[1].type, CommitType::Highlight);
    EXPECT_EQ(g.commits[1].branch, 1u);
    EXPECT_EQ(g.commits[1].parents, (std::vector<std::size_t>{0})); // a branch starts at the head
    EXPECT_EQ(g.commits[2].type, CommitType::Reverse);
    EXPECT_FALSE(g.commits[2].custom_id);
    // An unnamed commit gets an id made of its position, a hyphen and seven lowercase hex digits.
    // The pattern is fixed here and the digits are left open.
    EXPECT_TRUE(std::regex_match(g.commits[2].id, std::regex("2-[0-9a-f]{7}"))) << g.commits[2].id;
    EXPECT_EQ(g.commits[3].parents, (std::vector<std::size_t>{0}));
    // The merge: on main, first parent main's head, second the merged branch's head.
    EXPECT_EQ(g.commits[4].type, CommitType::Merge);
    EXPECT_EQ(g.commits[4].branch, 0u);
    EXPECT_EQ(g.commits[4].parents, (std::vector<std::size_t>{3, 2}));
    EXPECT_EQ(g.commits[4].tags, (std::vector<std::string>{"v2"}));
    EXPECT_EQ(g.commits[5].type, CommitType::CherryPick);
    // The first parent is the head of dev, commit 2, and the second is the picked commit c.
    EXPECT_EQ(g.commits[5].parents, (std::vector<std::size_t>{2, 3}));
    // A pick written without a tag is given one that names its source.
    EXPECT_EQ(g.commits[5].tags, (std::vector<std::string>{"cherry-pick:c"}));
    // Generated ids do not change from one run to the next.
    EXPECT_EQ(parsed(kHistory).commits[2].id, g.commits[2].id);
}

TEST(GitParser, DirectionsOrdersAndMainBranchName) {
    EXPECT_EQ(parsed("gitGraph TB:\ncommit").direction, GitDirection::TopBottom);
    EXPECT_EQ(parsed("gitGraph BT:\ncommit").direction, GitDirection::BottomTop);
    EXPECT_EQ(parsed("gitGraph LR:\ncommit").direction, GitDirection::LeftRight);
    GitGraph g = parsed("gitGraph\ncommit\nbranch \"feature/x\" order: 2\ncommit\nbranch b\n");
    EXPECT_EQ(g.branches[1].name, "feature/x");
    EXPECT_EQ(g.branches[1].order, 2);
    // A branch without an order keeps the field empty instead of holding a number, and the layout
    // relies on that to place it ahead of the ordered ones.
    EXPECT_FALSE(g.branches[2].order);

    Preamble p = read_preamble("gitGraph\ncommit\ncheckout trunk\n");
    // The text checks out trunk without creating it, so it parses only if the option renames the
    // initial branch. parsed() takes no options, hence the direct call. The render() check that
    // follows passes the same name through the init directive.
    auto renamed = parse_gitgraph(p.body, p.keyword_offset, GitGraphOptions{"trunk", 0});
    EXPECT_TRUE(std::holds_alternative<GitGraph>(renamed));
    EXPECT_TRUE(render("%%{init: {\"gitGraph\": {\"mainBranchName\": \"trunk\"}}}%%\n"
                       "gitGraph\ncommit\ncheckout trunk\ncommit")
                    .ok());
}

TEST(GitParser, MisuseIsReportedOnItsLine) {
    // Misuse of a well-formed statement is reported at column 1, the start of that statement.
    // Option errors are reported at the option name, so for BOLD the expected column is 8, where
    // 'type' begins, and not that of the value. In 'merge same head' dev has no commit of its own;
    // in 'merge empty' the sole commit is on dev, which leaves main without a head. 'pick merge'
    // first builds a real merge, because picking a commit with two parents needs one of them
    // named.
    const testing::ErrorCase cases[] = {
        {"existing branch", "gitGraph\ncommit\nbranch main", "Trying to create an existing branch",
         3, 1},
        {"unknown checkout", "gitGraph\ncommit\ncheckout dev",
         "checkout branch which is not yet created", 3, 1},
        {"merge itself", "gitGraph\ncommit\nmerge main", "Cannot merge a branch to itself", 3, 1},
        {"merge unknown", "gitGraph\ncommit\nmerge dev", "Branch to be merged (dev) does not exist",
         3, 1},
        {"merge same head", "gitGraph\ncommit\nbranch dev\ncheckout main\nmerge dev",
         "Both branches have same head", 5, 1},
        {"merge empty", "gitGraph\nbranch dev\ncommit\ncheckout main\nmerge dev",
         "Current branch (main)has no commits", 5, 1},
        {"duplicate id", "gitGraph\ncommit id: \"x\"\ncommit id: \"x\"",
         "Commit with id:x already exists", 3, 1},
        {"pick missing", "gitGraph\ncommit\ncherry-pick id: \"nope\"",
         "Source commit id should exist", 3, 1},
        {"pick own branch", "gitGraph\ncommit id: \"a\"\ncommit\ncherry-pick id: \"a\"",
         "should not be on current branch", 4, 1},
        {"pick merge",
         "gitGraph\ncommit\nbranch d\ncommit\ncheckout main\ncommit\nmerge d id: \"m\"\n"
         "branch e\ncheckout e\ncommit\ncherry-pick id: \"m\"",
         "an immediate parent commit must be specified", 11, 1},
        {"type", "gitGraph\ncommit type: BOLD", "unexpected token 'BOLD', expected NORMAL", 2, 8},
        {"option", "gitGraph\ncommit colour: \"red\"", "unexpected token 'colour', expected id:", 2,
         8},
        {"statement", "gitGraph\npush origin", "unexpected token 'push', expected commit", 2, 1},
        {"direction", "gitGraph RL:\ncommit", "expected LR:, TB: or BT:", 1, 10},
        {"empty", "gitGraph\n", "has no commits", 1, 1},
    };
    for (const auto& c : cases) {
        // The cases share one test, so the trace adds the case name to failures raised inside
        // expect_error.
        SCOPED_TRACE(c.name);
        testing::expect_error(c);
    }
}

TEST(GitLayout, CommitsSitOnTheirLanesInTimeOrder) {
    GitGraph g = parsed(kHistory);
    GitLayout layout = layout_gitgraph(g, {}, 16);
    ASSERT_EQ(layout.commits.size(), g.commits.size());
    for (std::size_t i = 0; i < layout.commits.size(); ++i) {
        const PlacedCommit& c = layout.commits[i];
        // The lane is looked up by its branch number and not by index, because the layout sorts
        // lanes for display and the two orders can differ.
        const PlacedLane* lane = nullptr;
        for (const PlacedLane& l : layout.lanes)
            if (l.branch == g.commits[i].branch)
                lane = &l;
        ASSERT_TRUE(lane);
        // From left to right, a lane fixes y and time runs along x, so each commit has to lie
        // strictly to the right of the one before it.
        EXPECT_EQ(c.center.y, lane->position) << g.commits[i].id;
        EXPECT_EQ(c.color, lane->color);
        if (i > 0) {
            EXPECT_GT(c.center.x, layout.commits[i - 1].center.x);
        }
        EXPECT_TRUE(layout.bounds.contains(c.center));
    }
    // One arrow per parent, from the parent's dot to the child's.
    std::size_t parents = 0;
    // For kHistory the parent counts are 0, 1, 1, 1, 2 and 2, so seven arrows are expected.
    for (const GitCommit& c : g.commits)
        parents += c.parents.size();
    ASSERT_EQ(layout.arrows.size(), parents);
    for (const PlacedArrow& a : layout.arrows) {
        // The centres are turned into text with SvgWriter::number before comparing, so they carry
        // the same rounding as the numbers in the path.
        Point from = layout.commits[a.from].center, to = layout.commits[a.to].center;
        EXPECT_TRUE(
            a.path.starts_with("M" + SvgWriter::number(from.x) + "," + SvgWriter::number(from.y)))
            << a.path;
        EXPECT_TRUE(a.path.ends_with(SvgWriter::number(to.x) + "," + SvgWriter::number(to.y)))
            << a.path;
    }
    // The merged branch's arrow keeps its own lane's colour; a branch's first arrow takes the
    // new lane's.
    EXPECT_EQ(layout.arrows[4].to, 4u);
    EXPECT_EQ(layout.arrows[5].color, layout.commits[2].color);
    EXPECT_EQ(layout.arrows[0].color, layout.commits[1].color);
    // Auto-named merges show no label; commits and named merges do.
    EXPECT_FALSE(layout.commits[4].show_label);
    EXPECT_FALSE(layout.commits[5].show_label); // cherry-picks show their tag instead
    EXPECT_TRUE(layout.commits[0].show_label);
    EXPECT_EQ(layout.commits[0].label_rotation, -45);
}

TEST(GitLayout, LaneOrderAndDirections) {
    // The branches are declared as last, first, next, so neither declaration order nor
    // alphabetical order gives the expected result: main and next have no order, then come 1 and
    // 5.
    GitGraph g = parsed("gitGraph\ncommit\nbranch last order: 5\ncommit\nbranch first order: 1\n"
                        "commit\nbranch next\ncommit");
    GitLayout layout = layout_gitgraph(g, {}, 16);
    std::vector<std::string> order;
    for (const PlacedLane& lane : layout.lanes)
        order.push_back(g.branches[lane.branch].name);
    // Branches without an order follow main; explicit orders come after.
    EXPECT_EQ(order, (std::vector<std::string>{"main", "next", "first", "last"}));
    for (std::size_t i = 1; i < layout.lanes.size(); ++i)
        EXPECT_GT(layout.lanes[i].position, layout.lanes[i - 1].position);

    // From top to bottom the axes swap: time runs along y and a lane fixes x. Commits 1 and 2 are
    // both on b, so they share an x to the right of commit 0 on main.
    GitGraph down = parsed("gitGraph TB:\ncommit\nbranch b\ncommit\ncommit");
    GitLayout tb = layout_gitgraph(down, {}, 16);
    EXPECT_LT(tb.commits[0].center.y, tb.commits[2].center.y);
    EXPECT_EQ(tb.commits[1].center.x, tb.commits[2].center.x);
    EXPECT_GT(tb.commits[1].center.x, tb.commits[0].center.x);
    // Vertical labels are turned about their commits too; tags hang turned the other way.
    EXPECT_EQ(tb.commits[0].label_rotation, -45);
    EXPECT_EQ(tb.commits[0].rotation_pivot.y, tb.commits[0].center.y);
    GitLayout tagged = layout_gitgraph(parsed("gitGraph TB:\ncommit tag: \"v1\"\n"), {}, 16);
    ASSERT_EQ(tagged.commits[0].tags.size(), 1u);
    EXPECT_EQ(tagged.commits[0].tags[0].rotation, 45);
    EXPECT_GT(tagged.commits[0].tags[0].box.x, tagged.commits[0].center.x);
    GitGraph up = parsed("gitGraph BT:\ncommit\nbranch b\ncommit\ncommit");
    GitLayout bt = layout_gitgraph(up, {}, 16);
    // SVG's y grows downwards, so in a bottom-to-top graph the first commit has the largest y.
    EXPECT_GT(bt.commits[0].center.y, bt.commits[2].center.y);
    EXPECT_GT(bt.lanes[0].label_box.y, bt.commits[0].center.y); // labels at the start, below
}

TEST(GitSvg, CommitTypesDrawTheirMarks) {
    Result result = render("gitGraph\ncommit type: HIGHLIGHT\ncommit type: REVERSE\n"
                           "branch b\ncommit\ncheckout main\ncommit\nmerge b\n");
    ASSERT_TRUE(result.ok()) << result.error().message;
    const std::string& svg = result.svg();
    EXPECT_NE(svg.find("width=\"20\" height=\"20\""), std::string::npos); // highlight square
    EXPECT_NE(svg.find("stroke-width=\"3\""), std::string::npos);         // reverse cross
    EXPECT_NE(svg.find("r=\"6\""), std::string::npos);                    // merge's inner dot
    // The angle brackets tie the match to an element whose whole text is the branch name; a bare
    // 'b' would also be found inside tag and attribute names.
    EXPECT_NE(svg.find(">main<"), std::string::npos);
    EXPECT_NE(svg.find(">b<"), std::string::npos);
    // The front matter turns branch labels off, so the text found above must now be absent.
    EXPECT_EQ(render("---\nconfig:\n  gitGraph:\n    showBranches: false\n---\ngitGraph\ncommit")
                  .svg()
                  .find(">main<"),
              std::string::npos);
}

// The straight runs of an arrow's path, from the points its commands pass through.
std::vector<std::pair<Point, Point>> straight_runs(const std::string& path) {
    // For 'M0,0 L30,0 A20,20 0 0 1 50,20 L50,90' the points are (0,0), (30,0), (50,20) and
    // (50,90). The first and last steps keep one coordinate and become runs; the middle one, the
    // arc, changes both and is dropped.
    std::vector<Point> points;
    static const std::regex pair(R"((-?[0-9.]+),(-?[0-9.]+))");
    // An arc's radii come first as "A20,20 0 0 1 x,y": only its end point is a position.
    std::string positions = std::regex_replace(path, std::regex(R"(A[0-9.]+,[0-9.]+ )"), "A");
    // The iterators refer to positions and pair without copying them, so both have to be named
    // objects that outlive the loop.
    for (auto it = std::sregex_iterator(positions.begin(), positions.end(), pair);
         it != std::sregex_iterator(); ++it)
        points.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
    std::vector<std::pair<Point, Point>> runs;
    for (std::size_t i = 1; i < points.size(); ++i)
        if (points[i].x == points[i - 1].x || points[i].y == points[i - 1].y)
            runs.emplace_back(points[i - 1], points[i]);
    return runs;
}

TEST(GitLayout, ArrowsDoNotRunThroughOtherCommits) {
    // The whole corpus is covered by one test, so the failure message carries the file name and
    // the three commit ids.
    for (const auto& path : testing::chart_corpus("gitgraph-")) {
        Preamble p = read_preamble(testing::read_file(path));
        auto parsed_graph = parse_gitgraph(p.body, p.keyword_offset);
        if (!std::holds_alternative<GitGraph>(parsed_graph))
            continue; // the renamed main branch; drawn by the corpus test
        const GitGraph& g = std::get<GitGraph>(parsed_graph);
        GitLayout layout = layout_gitgraph(g, {}, 16);
        for (const PlacedArrow& arrow : layout.arrows)
            for (auto [from, to] : straight_runs(arrow.path))
                for (std::size_t c = 0; c < layout.commits.size(); ++c) {
                    // An arrow has to touch the dots it joins, so its own two commits are left
                    // out.
                    if (c == arrow.from || c == arrow.to)
                        continue;
                    Point q = layout.commits[c].center;
                    // A commit is hit when its centre lies on the run's line and more than 1 unit
                    // inside both ends. On a horizontal run from x 10 to 110, a centre at 60 is
                    // hit and one at 10.5 is not.
                    bool inside = from.y == to.y
                                      ? q.y == from.y && q.x > std::min(from.x, to.x) + 1 &&
                                            q.x < std::max(from.x, to.x) - 1
                                      : q.x == from.x && q.y > std::min(from.y, to.y) + 1 &&
                                            q.y < std::max(from.y, to.y) - 1;
                    EXPECT_FALSE(inside)
                        << path.filename() << ": " << g.commits[arrow.from].id << " -> "
                        << g.commits[arrow.to].id << " runs through " << g.commits[c].id;
                }
    }
}

class GitCorpus : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(GitCorpus, MatchesItsDumpAndDraws) {
    std::string text = testing::read_file(GetParam());
    for (Theme theme : {Theme::Default, Theme::Dark}) {
        Result result = render(text, RenderOptions{theme, {}});
        ASSERT_TRUE(result.ok()) << result.error().message;
        testing::expect_drawable(result.svg());
    }
    Preamble p = read_preamble(text);
    GitGraphOptions options;
    // render() reads the branch name from the text's own configuration, but a direct
    // parse_gitgraph call has to be given it. Without this, a corpus file that checks out its
    // renamed main branch would be rejected.
    if (auto name = p.config.text("gitGraph.mainBranchName"))
        options.main_branch = *name;
    auto parsed_graph = parse_gitgraph(p.body, p.keyword_offset, options);
    ASSERT_TRUE(std::holds_alternative<GitGraph>(parsed_graph));
    const GitGraph& g = std::get<GitGraph>(parsed_graph);
    GitLayout layout = layout_gitgraph(g, {}, 16);
    // Starting j after i compares each pair once. No two commits may share a centre, or one dot
    // would cover the other.
    for (std::size_t i = 0; i < layout.commits.size(); ++i)
        for (std::size_t j = i + 1; j < layout.commits.size(); ++j)
            EXPECT_FALSE(layout.commits[i].center == layout.commits[j].center);
    testing::expect_layout_dump(GetParam(), dump_gitgraph_layout(g, layout));
}

INSTANTIATE_TEST_SUITE_P(Corpus, GitCorpus, ::testing::ValuesIn(testing::chart_corpus("gitgraph-")),
                         [](const auto& info) { return testing::case_name(info.param); });

} // namespace
} // namespace mermaid
