// Checks on laid-out state diagrams: states that overlap, members outside their composite
// state or under its title, transitions that do not reach their states, states that do not
// sit in exactly one concurrent region.
#include "source_preamble.h"
#include "state_layout.h"
#include "state_parser.h"
#include "test_support.h"

#include <mermaid/mermaid.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace mermaid {
namespace {

double distance_to_border(const Rect& r, Point p) {
    if (r.contains(p))
        return std::min({p.x - r.x, r.right() - p.x, p.y - r.y, r.bottom() - p.y});
    double dx = std::max({r.x - p.x, 0.0, p.x - r.right()});
    double dy = std::max({r.y - p.y, 0.0, p.y - r.bottom()});
    return std::hypot(dx, dy);
}

bool contains(const Rect& outer, const Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() &&
           inner.bottom() <= outer.bottom();
}

struct Laid {
    StateDiagram diagram;
    StateLayout layout;
    std::map<std::size_t, Rect> boxes; // every drawn state and composite by state index
};

Laid laid_out(const std::string& text) {
    Preamble p = read_preamble(text);
    auto parsed = parse_state_diagram(p.body, p.keyword_offset);
    EXPECT_TRUE(std::holds_alternative<StateDiagram>(parsed));
    Laid result{std::get<StateDiagram>(std::move(parsed)), {}, {}};
    auto layout = layout_state_diagram(result.diagram, default_layout_options(), 16);
    EXPECT_TRUE(layout);
    if (layout)
        result.layout = std::move(*layout);
    for (const PlacedState& s : result.layout.states)
        result.boxes[s.index] = s.box;
    for (const PlacedComposite& c : result.layout.composites)
        result.boxes[c.index] = c.box;
    return result;
}

class StateCorpus : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(StateCorpus, StatesHoldTheirLabelsAndDoNotOverlap) {
    Laid laid = laid_out(testing::read_file(GetParam()));
    std::vector<Rect> boxes;
    for (const PlacedState& s : laid.layout.states) {
        boxes.push_back(s.box);
        EXPECT_LE(s.label.width, s.box.width) << laid.diagram.states[s.index].id;
        EXPECT_LE(s.label.height + s.body.height, s.box.height) << laid.diagram.states[s.index].id;
    }
    for (const PlacedStateNote& n : laid.layout.notes)
        boxes.push_back(n.box);
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(boxes[i].intersects(boxes[j])) << "boxes " << i << " and " << j;
}

TEST_P(StateCorpus, CompositesHoldTheirMembersBelowTheTitle) {
    Laid laid = laid_out(testing::read_file(GetParam()));
    for (const PlacedComposite& c : laid.layout.composites) {
        for (const auto& [index, box] : laid.boxes) {
            if (laid.diagram.states[index].parent != int(c.index))
                continue;
            EXPECT_TRUE(contains(c.box, box))
                << laid.diagram.states[index].id << " outside " << laid.diagram.states[c.index].id;
            EXPECT_GE(box.y, c.title_bottom) << laid.diagram.states[index].id << " under title";
            // A member of one region lies in exactly one region box.
            if (!c.regions.empty()) {
                int holders = 0;
                for (const Rect& region : c.regions)
                    holders += contains(region, box);
                EXPECT_EQ(holders, 1) << laid.diagram.states[index].id << " regions";
            }
        }
    }
}

TEST_P(StateCorpus, TransitionsReachTheirStates) {
    Laid laid = laid_out(testing::read_file(GetParam()));
    for (const PlacedTransition& t : laid.layout.transitions) {
        if (!t.transition)
            continue;
        const StateTransition& source = laid.diagram.transitions[*t.transition];
        if (source.from == source.to)
            continue;
        std::string name =
            laid.diagram.states[source.from].id + "->" + laid.diagram.states[source.to].id;
        EXPECT_LT(distance_to_border(laid.boxes.at(source.from), t.path.start()), 1.5) << name;
        EXPECT_LT(distance_to_border(laid.boxes.at(source.to), t.tip), 1.5) << name;
        EXPECT_NEAR(std::hypot(t.tip.x - t.path.end().x, t.tip.y - t.path.end().y),
                    kStateArrowNotch, 1.0)
            << name;
    }
}

// The laid-out model as text, compared with the checked-in dump so a change is a reviewed diff.
TEST_P(StateCorpus, MatchesTheCheckedInLayoutDump) {
    Laid laid = laid_out(testing::read_file(GetParam()));
    std::string difference =
        testing::compare_layout_dump(GetParam(), dump_state_layout(laid.diagram, laid.layout));
    EXPECT_TRUE(difference.empty()) << difference;
}

INSTANTIATE_TEST_SUITE_P(Corpus, StateCorpus, ::testing::ValuesIn(testing::corpus("state-")),
                         [](const auto& info) {
                             std::string name = info.param.stem().string();
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(StateLayout, ForkBarsLieAcrossTheFlow) {
    for (const char* direction : {"TB", "LR"}) {
        Laid laid = laid_out(std::string("stateDiagram-v2\ndirection ") + direction +
                             "\nstate f <<fork>>\n[*] --> f\nf --> a\nf --> b");
        const Rect& bar = laid.boxes.at(laid.diagram.state_index.at("f"));
        if (direction[0] == 'T')
            EXPECT_GT(bar.width, 4 * bar.height);
        else
            EXPECT_GT(bar.height, 4 * bar.width);
    }
}

TEST(StateRender, EmptyDiagramAndErrorsAreReported) {
    Result empty = render("stateDiagram-v2\n");
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().message, "The state diagram has no states");
    Result bad = render("stateDiagram\n[*] --> A\nA -> B");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().message,
              "Parse error on line 3: unexpected token '->', expected '-->', ':' or a new line");
}

// Bounded work: 2,000 boxes and 4,000 links lay out (the time is the benchmark's to watch).
TEST(StateRender, LargeDiagramRenders) {
    std::mt19937 random(42);
    std::string text = "stateDiagram-v2\n";
    for (unsigned i = 1; i < 2000; ++i)
        text += "S" + std::to_string(random() % i) + " --> S" + std::to_string(i) + " : e\n";
    for (unsigned i = 0; i < 2001; ++i)
        text += "S" + std::to_string(random() % 2000) + " --> S" + std::to_string(random() % 2000) +
                "\n";
    Result result = render(text);
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_GT(result.svg().size(), 100000u);
}

} // namespace
} // namespace mermaid
