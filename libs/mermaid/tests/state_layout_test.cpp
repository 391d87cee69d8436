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

// Inside the box the result is the distance to the nearest side, outside it is the straight
// distance to the nearest point of the box, so it is never negative. For a 10 by 10 box at the
// origin, (2, 5) gives min(2, 8, 5, 5) = 2 and (13, 14) gives hypot(3, 4) = 5. A line that runs on
// to the middle of a state therefore measures as far off, just like one that stops short.
double distance_to_border(const Rect& r, Point p) {
    if (r.contains(p))
        return std::min({p.x - r.x, r.right() - p.x, p.y - r.y, r.bottom() - p.y});
    // At most one of the two differences is positive on each axis, and the 0.0 covers a point
    // level with the box, so beside a side only the other axis counts.
    double dx = std::max({r.x - p.x, 0.0, p.x - r.right()});
    double dy = std::max({r.y - p.y, 0.0, p.y - r.bottom()});
    return std::hypot(dx, dy);
}

// Shared edges count as inside, with no tolerance, so a member may touch the border of its
// composite state or region but not pass it by any amount.
bool contains(const Rect& outer, const Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() &&
           inner.bottom() <= outer.bottom();
}

// The layout refers to states and transitions by index, so the diagram is kept beside it to turn
// those indexes back into ids, parents and endpoints.
struct Laid {
    StateDiagram diagram;
    StateLayout layout;
    std::map<std::size_t, Rect> boxes; // every drawn state and composite by state index
};

// Runs the steps the tests share: preamble, parse, layout, then the index of boxes. The checks are
// EXPECT because a function that returns a value cannot use ASSERT. After a failed parse std::get
// throws and ends the test; after a failed layout the result has no boxes and the failure is
// already recorded.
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
    // Composite states go into the same map as plain ones, so a nested composite is checked as a
    // member of its parent and can be the end of a transition.
    for (const PlacedComposite& c : result.layout.composites)
        result.boxes[c.index] = c.box;
    return result;
}

// The parameter is the path of one diagram file. Each test reads and lays out the file anew, so no
// test depends on another having run.
class StateCorpus : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(StateCorpus, StatesHoldTheirLabelsAndDoNotOverlap) {
    Laid laid = laid_out(testing::read_file(GetParam()));
    std::vector<Rect> boxes;
    // Composite boxes are left out of the list because they enclose their members and would always
    // intersect them.
    for (const PlacedState& s : laid.layout.states) {
        boxes.push_back(s.box);
        EXPECT_LE(s.label.width, s.box.width) << laid.diagram.states[s.index].id;
        // The label and the body are stacked, so their heights are added, while the width check
        // covers the label alone.
        EXPECT_LE(s.label.height + s.body.height, s.box.height) << laid.diagram.states[s.index].id;
    }
    for (const PlacedStateNote& n : laid.layout.notes)
        boxes.push_back(n.box);
    // Starting j at i + 1 tests each pair once and never a box against itself. Notes follow the
    // states in the list, so with 4 states "boxes 5" in a failure means notes[1].
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(boxes[i].intersects(boxes[j])) << "boxes " << i << " and " << j;
}

TEST_P(StateCorpus, CompositesHoldTheirMembersBelowTheTitle) {
    Laid laid = laid_out(testing::read_file(GetParam()));
    for (const PlacedComposite& c : laid.layout.composites) {
        for (const auto& [index, box] : laid.boxes) {
            // The parent is a signed index, negative for a state at the top level, hence the cast.
            // Only direct members are compared with a composite; deeper ones are covered through
            // the composite in between, which has its own entry in the map.
            if (laid.diagram.states[index].parent != int(c.index))
                continue;
            EXPECT_TRUE(contains(c.box, box))
                << laid.diagram.states[index].id << " outside " << laid.diagram.states[c.index].id;
            EXPECT_GE(box.y, c.title_bottom) << laid.diagram.states[index].id << " under title";
            // A member of one region lies in exactly one region box.
            if (!c.regions.empty()) {
                int holders = 0;
                // Each bool adds 0 or 1. A sum of 0 means the member lies outside every region or
                // across a border, and 2 means that regions overlap.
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
        // A placed transition without an index is the link between a note and its state. It has no
        // entry in the diagram's transitions, so it must be skipped before the index is read.
        if (!t.transition)
            continue;
        const StateTransition& source = laid.diagram.transitions[*t.transition];
        // A transition from a state to itself takes no part in the distance checks below.
        if (source.from == source.to)
            continue;
        std::string name =
            laid.diagram.states[source.from].id + "->" + laid.diagram.states[source.to].id;
        // The border distance also grows inwards, so an end more than 1.5 inside the box fails as
        // well as one that stops outside.
        EXPECT_LT(distance_to_border(laid.boxes.at(source.from), t.path.start()), 1.5) << name;
        EXPECT_LT(distance_to_border(laid.boxes.at(source.to), t.tip), 1.5) << name;
        // The path ends before the arrow's tip, so the tip is what must touch the target, and the
        // gap between the two has to be the notch length to within 1.
        EXPECT_NEAR(std::hypot(t.tip.x - t.path.end().x, t.tip.y - t.path.end().y),
                    kStateArrowNotch, 1.0)
            << name;
    }
}

// The laid-out model as text, compared with the checked-in dump so a change is a reviewed diff.
TEST_P(StateCorpus, MatchesTheCheckedInLayoutDump) {
    Laid laid = laid_out(testing::read_file(GetParam()));
    // The comparison returns text that is empty when the dumps agree, so the same string serves as
    // the condition and as the failure message.
    std::string difference =
        testing::compare_layout_dump(GetParam(), dump_state_layout(laid.diagram, laid.layout));
    EXPECT_TRUE(difference.empty()) << difference;
}

INSTANTIATE_TEST_SUITE_P(Corpus, StateCorpus, ::testing::ValuesIn(testing::corpus("state-")),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the dashes of a file name are replaced: "state-a-b"
                             // becomes "state_a_b". Two files that differ only in a dash against
                             // an underscore would give the same name, which GoogleTest rejects.
                             std::string name = info.param.stem().string();
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Composite states can be looked up as well as plain ones. An id that is not in the diagram makes
// at() throw, which fails the test.
Point centre_of(const Laid& laid, const char* id) {
    return laid.boxes.at(laid.diagram.state_index.at(id)).center();
}

// Which way a chain of states runs: "LR", "RL", "TB" or "BT".
std::string flow(const Laid& laid, const std::vector<const char*>& chain) {
    // The ends of the chain decide the axis and the sense, so a chain needs at least two different
    // states: one alone has dx = dy = 0 and would come out as "BT". Centres (0, 0), (50, 0), (100,
    // 0) give dx = 100 and "LR"; with the middle one at (50, 20) the first step leaves the axis by
    // more than 1 and the answer is "mixed".
    Point first = centre_of(laid, chain.front()), last = centre_of(laid, chain.back());
    double dx = last.x - first.x, dy = last.y - first.y;
    for (std::size_t i = 1; i < chain.size(); ++i) {
        Point a = centre_of(laid, chain[i - 1]), b = centre_of(laid, chain[i]);
        // Every step goes the same way as the whole chain, along one axis.
        if (std::abs(dx) > std::abs(dy) ? std::abs(b.y - a.y) > 1 : std::abs(b.x - a.x) > 1)
            return "mixed";
    }
    if (std::abs(dx) > std::abs(dy))
        return dx > 0 ? "LR" : "RL";
    // y grows downwards, so a positive dy means top to bottom.
    return dy > 0 ? "TB" : "BT";
}

// The chain lists ids in the order their transitions link them, since the direction is read from
// its first to its last entry.
struct DirectionCase {
    const char* text;
    std::vector<const char*> chain;
    const char* expected;
};

const char* const kNested = R"(stateDiagram-v2
state O {
    direction LR
    x --> I
    I --> y
    state I {
        direction TB
        p --> q
        q --> r
    }
})";

// The direction is written in the first region only. The second, after the divider, has none and
// is expected to run top to bottom.
const char* const kRegions = R"(stateDiagram-v2
[*] --> P
state P {
    direction LR
    a --> b
    b --> c
    --
    x --> y
})";

class StateCompositeDirection : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(StateCompositeDirection, MembersFollowTheCompositeDirection) {
    Laid laid = laid_out(GetParam().text);
    EXPECT_EQ(flow(laid, GetParam().chain), GetParam().expected) << GetParam().text;
    // The composites still hold their members, and transitions still reach their states.
    for (const PlacedComposite& c : laid.layout.composites) {
        for (const auto& [index, box] : laid.boxes) {
            if (laid.diagram.states[index].parent == int(c.index)) {
                EXPECT_TRUE(contains(c.box, box)) << laid.diagram.states[index].id;
            }
        }
    }
    for (const PlacedTransition& t : laid.layout.transitions) {
        // The index is read without a check because none of the cases has a note. A case with one
        // would need the test for an empty index made in TransitionsReachTheirStates.
        const StateTransition& source = laid.diagram.transitions[*t.transition];
        EXPECT_LT(distance_to_border(laid.boxes.at(source.from), t.path.start()), 1.5);
        EXPECT_LT(distance_to_border(laid.boxes.at(source.to), t.tip), 1.5);
    }
}

// In the cases that expect a composite to run its own way, that way differs from the direction
// around it, so a layout that merely passed the outer direction down would fail. One text appears
// twice, once for the inner chain and once for the chain through the composite.
INSTANTIATE_TEST_SUITE_P(
    Cases, StateCompositeDirection,
    ::testing::Values(
        DirectionCase{"stateDiagram-v2\nA --> B\nB --> C\nstate B {\ndirection LR\na --> b\nb --> "
                      "c\n}",
                      {"a", "b", "c"},
                      "LR"},
        DirectionCase{"stateDiagram-v2\ndirection LR\nA --> B\nstate B {\ndirection RL\na --> "
                      "b\n}",
                      {"a", "b"},
                      "RL"},
        // Without a direction of its own a composite state runs top to bottom.
        DirectionCase{"stateDiagram-v2\ndirection LR\nA --> B\nstate B {\na --> b\n}\nB --> C",
                      {"a", "b"},
                      "TB"},
        DirectionCase{"stateDiagram-v2\ndirection LR\nA --> B\nstate B {\na --> b\n}\nB --> C",
                      {"A", "B", "C"},
                      "LR"},
        // Nested composite states each keep theirs.
        DirectionCase{kNested, {"p", "q", "r"}, "TB"},
        DirectionCase{kNested, {"x", "I", "y"}, "LR"},
        // A region runs its own way; the regions still lie side by side.
        DirectionCase{kRegions, {"a", "b", "c"}, "LR"}, DirectionCase{kRegions, {"x", "y"}, "TB"},
        // A transition across the border ties the members into the diagram's ranks.
        DirectionCase{"stateDiagram-v2\nA --> a\nstate B {\ndirection LR\na --> b\nb --> c\n}",
                      {"a", "b", "c"},
                      "TB"}));

// The side is relative to the flow, not to the page: "right" gives below in a top-down diagram and
// right in a left-to-right one.
struct NoteCase {
    const char* direction;
    const char* side;
    const char* expected; // where the note lies from its state
};

class StateNotes : public ::testing::TestWithParam<NoteCase> {};

// A note lies in the rank after its state for "right of" and in the one before for "left of",
// joined to it by a link.
TEST_P(StateNotes, LieInTheRankNextToTheirState) {
    // A stands between the start and B, so there is a rank before it and one after it for the note
    // to lie in.
    Laid laid = laid_out(std::string("stateDiagram-v2\ndirection ") + GetParam().direction +
                         "\n[*] --> A\nA --> B\nnote " + GetParam().side +
                         " of A\n  Important information! You can write\n  notes.\nend note");
    ASSERT_EQ(laid.layout.notes.size(), 1u);
    const Rect& note = laid.layout.notes[0].box;
    const Rect& state = laid.boxes.at(laid.diagram.state_index.at("A"));
    // The vertical tests come first, so a note placed diagonally is called "below" or "above". The
    // left-to-right cases therefore also require the note to share some height with A. Boxes that
    // only touch count as overlapping.
    std::string where = note.y > state.bottom()   ? "below"
                        : note.bottom() < state.y ? "above"
                        : note.x > state.right()  ? "right"
                        : note.right() < state.x  ? "left"
                                                  : "overlapping";
    EXPECT_EQ(where, GetParam().expected);
    // The long line wraps; all three lines fit in the box.
    EXPECT_EQ(laid.layout.notes[0].label.lines.size(), 3u);
    EXPECT_LE(laid.layout.notes[0].label.height, note.height);
    // The one placed transition without an index is the note's link; the two written transitions
    // both have one.
    EXPECT_EQ(std::count_if(laid.layout.transitions.begin(), laid.layout.transitions.end(),
                            [](const PlacedTransition& t) { return !t.transition; }),
              1);
}

INSTANTIATE_TEST_SUITE_P(Cases, StateNotes,
                         ::testing::Values(NoteCase{"TB", "right", "below"},
                                           NoteCase{"TB", "left", "above"},
                                           NoteCase{"LR", "right", "right"},
                                           NoteCase{"LR", "left", "left"}));

TEST(StateLayout, RegionsLieSideBySideInTheirOrder) {
    Laid laid = laid_out(R"(stateDiagram-v2
[*] --> P
state P {
    [*] --> a1
    a1 --> a2 : go
    a2 --> a1 : back
    --
    [*] --> b1
    --
    [*] --> c1
})");
    // The sizes are asserted first because the lines below index into these lists and would read
    // past the end if one were short.
    ASSERT_EQ(laid.layout.composites.size(), 1u);
    const std::vector<Rect>& regions = laid.layout.composites[0].regions;
    ASSERT_EQ(regions.size(), 3u);
    const char* members[] = {"a1", "b1", "c1"};
    // Region r must hold the member written in the r-th part of P, which ties the boxes to source
    // order. The strict comparison requires a gap between neighbours, and the centres must line up
    // to within 0.5.
    for (std::size_t r = 0; r < regions.size(); ++r) {
        EXPECT_TRUE(contains(regions[r], laid.boxes.at(laid.diagram.state_index.at(members[r]))))
            << members[r];
        if (r > 0) {
            EXPECT_GT(regions[r].x, regions[r - 1].right());
            EXPECT_NEAR(regions[r].center().y, regions[0].center().y, 0.5);
        }
    }
    // Opposite transitions between two states put their labels side by side between them.
    std::vector<Rect> labels;
    for (const PlacedTransition& t : laid.layout.transitions)
        if (t.label_box)
            labels.push_back(*t.label_box);
    // Only "go" and "back" carry a label, so the transitions from the start states add none.
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_NEAR(labels[0].center().y, labels[1].center().y, 1);
    // The region runs top to bottom, so between means under a1 and above a2. Checking labels[0] on
    // both sides is enough to place the row, as the two centres are level.
    EXPECT_GT(labels[0].y, laid.boxes.at(laid.diagram.state_index.at("a1")).bottom());
    EXPECT_LT(labels[0].bottom(), laid.boxes.at(laid.diagram.state_index.at("a2")).y);
}

// Long names, descriptions and transition labels wrap rather than stretch their boxes.
TEST(StateLayout, LongTextsWrap) {
    Laid laid = laid_out(R"(stateDiagram-v2
state "A very long state name that goes on and on past any sensible width" as L
[*] --> L
L --> M : a rather long transition label that keeps going and going
M : a long description line that also runs for quite a while here
)");
    for (const char* id : {"L", "M"}) {
        // The box map has no label, so the placed state itself is looked up by its index. The text
        // that wraps is the name for L and the description for M, and both are read from the
        // label.
        auto state = std::find_if(
            laid.layout.states.begin(), laid.layout.states.end(),
            [&](const PlacedState& p) { return p.index == laid.diagram.state_index.at(id); });
        ASSERT_NE(state, laid.layout.states.end()) << id;
        EXPECT_GT(state->label.lines.size(), 1u) << id;
        EXPECT_LT(state->box.width, 240) << id;
    }
    for (const PlacedTransition& t : laid.layout.transitions)
        if (t.label_box) {
            EXPECT_GT(t.label.lines.size(), 1u);
            EXPECT_LT(t.label_box->width, 210);
        }
}

TEST(StateLayout, ForkBarsLieAcrossTheFlow) {
    for (const char* direction : {"TB", "LR"}) {
        Laid laid = laid_out(std::string("stateDiagram-v2\ndirection ") + direction +
                             "\nstate f <<fork>>\n[*] --> f\nf --> a\nf --> b");
        const Rect& bar = laid.boxes.at(laid.diagram.state_index.at("f"));
        // The long side must be more than 4 times the short one and lie across the flow: wide in a
        // top-down diagram, tall in a left-to-right one. A bar of 70 by 10 passes in the first,
        // since 70 > 40.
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
    // The fixed seed makes a failure repeatable from run to run.
    std::mt19937 random(42);
    std::string text = "stateDiagram-v2\n";
    // Starting at 1 avoids a modulo by zero and links each new state to an earlier one. These
    // 1,999 transitions join S0 to S1999 into one connected tree.
    for (unsigned i = 1; i < 2000; ++i)
        text += "S" + std::to_string(random() % i) + " --> S" + std::to_string(i) + " : e\n";
    // The other 2,001 transitions pick both ends freely, so they can close cycles, repeat a pair
    // or join a state to itself.
    for (unsigned i = 0; i < 2001; ++i)
        text += "S" + std::to_string(random() % 2000) + " --> S" + std::to_string(random() % 2000) +
                "\n";
    Result result = render(text);
    ASSERT_TRUE(result.ok()) << result.error().message;
    // The lower bound catches a result that reports success but draws next to nothing.
    EXPECT_GT(result.svg().size(), 100000u);
}

} // namespace
} // namespace mermaid
