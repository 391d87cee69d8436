// Checks on laid-out class diagrams that catch real faults: boxes that overlap, text that
// spills out of its box, relations that stop short of their classes or run into them, and
// namespaces that do not hold their classes.
#include "class_layout.h"
#include "class_parser.h"
#include "source_preamble.h"
#include "test_support.h"
#include "text_measure.h"

#include <mermaid/mermaid.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <regex>

namespace mermaid {
namespace {

// The result is never negative: inside it is the distance to the nearest side, outside the
// straight distance to the box. In a box from (0,0) to (100,50), the point (10,20) gives min(10,
// 90, 20, 30) = 10.
double distance_to_border(const Rect& r, Point p) {
    if (r.contains(p))
        return std::min({p.x - r.x, r.right() - p.x, p.y - r.y, r.bottom() - p.y});
    // Each axis counts only by how far the point lies beyond the box, and 0 when it is level with
    // it. For the same box, (103,54) gives dx = 3 and dy = 4, so 5.
    double dx = std::max({r.x - p.x, 0.0, p.x - r.right()});
    double dy = std::max({r.y - p.y, 0.0, p.y - r.bottom()});
    return std::hypot(dx, dy);
}

// The half pixel margin keeps a point on the border, or just within it through rounding, from
// counting as inside.
bool strictly_inside(const Rect& r, Point p) {
    return p.x > r.x + 0.5 && p.x < r.right() - 0.5 && p.y > r.y + 0.5 && p.y < r.bottom() - 0.5;
}

// The layout refers to classes, relations and namespaces by index into the diagram, so the two are
// kept together.
struct Laid {
    ClassDiagram diagram;
    ClassLayout layout;
};

// Runs preamble, parser and layout and hands back both results. The diagram is moved into the
// result before it is laid out, so the layout is made from the very object the tests look things
// up in.
Laid laid_out(const std::string& text) {
    Preamble p = read_preamble(text);
    auto parsed = parse_class_diagram(p.body, p.keyword_offset);
    // gtest's ASSERT macros return without a value and cannot be used in a function that returns
    // one, hence EXPECT. After a failed parse the std::get below throws and ends the test. After a
    // failed layout the test goes on with an empty one, already marked as failed.
    EXPECT_TRUE(std::holds_alternative<ClassDiagram>(parsed));
    Laid result{std::get<ClassDiagram>(std::move(parsed)), {}};
    auto layout = layout_class_diagram(result.diagram, default_layout_options(), 16);
    EXPECT_TRUE(layout);
    if (layout)
        result.layout = std::move(*layout);
    return result;
}

class ClassCorpus : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(ClassCorpus, BoxesHoldTheirTextAndDoNotOverlap) {
    Laid laid = laid_out(testing::read_file(GetParam()));
    std::vector<Rect> boxes;
    for (const PlacedClass& placed : laid.layout.classes) {
        const Rect& box = placed.box;
        boxes.push_back(box);
        for (const ClassTextLine& line : placed.lines) {
            double left = line.anchor == TextAnchor::Middle ? line.baseline.x - line.width / 2
                                                            : line.baseline.x;
            EXPECT_GE(left, box.x) << line.text;
            EXPECT_LE(left + line.width, box.right()) << line.text;
            // Takes 0.7 of the font size as the height of the text above its baseline, 11.2 px at
            // 16 px, so the top of the first line must lie in the box as well.
            EXPECT_GT(line.baseline.y - line.style.size_px * 0.7, box.y) << line.text;
            EXPECT_LT(line.baseline.y, box.bottom()) << line.text;
        }
        EXPECT_GT(placed.first_divider, box.y);
        // The dividers may coincide but must not swap places.
        EXPECT_LE(placed.first_divider, placed.second_divider);
        EXPECT_LT(placed.second_divider, box.bottom());
    }
    // Notes join the overlap check, so they have to keep clear of the classes and of each other.
    for (const PlacedClassNote& note : laid.layout.notes)
        boxes.push_back(note.box);
    // Starting at i + 1 tests each pair once and never a box against itself.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(boxes[i].intersects(boxes[j])) << "boxes " << i << " and " << j;
}

TEST_P(ClassCorpus, RelationsMeetTheirClassesAndMarkersStayOutside) {
    Laid laid = laid_out(testing::read_file(GetParam()));
    for (const PlacedRelation& placed : laid.layout.relations) {
        // A placed line that belongs to no relation of the model has no pair of classes to look
        // up.
        if (!placed.relation)
            continue;
        const ClassRelation& relation = laid.diagram.relations[*placed.relation];
        if (relation.from == relation.to)
            continue;
        // class_index gives a class's position in the model and is used here on the layout's list,
        // so both must be in the same order. at() throws if a relation names a class that is not
        // in the index.
        const Rect& from = laid.layout.classes[laid.diagram.class_index.at(relation.from)].box;
        const Rect& to = laid.layout.classes[laid.diagram.class_index.at(relation.to)].box;
        std::string name = relation.from + "-" + relation.to;
        // The tips are where the relation meets the boxes, while the path is the line itself and
        // may stop short to make room for a marker. So the tips must lie on the borders, and the
        // path's ends only have to stay out of the boxes.
        EXPECT_LT(distance_to_border(from, placed.start_tip), 1.5) << name;
        EXPECT_LT(distance_to_border(to, placed.end_tip), 1.5) << name;
        EXPECT_FALSE(strictly_inside(from, placed.path.start())) << name;
        EXPECT_FALSE(strictly_inside(to, placed.path.end())) << name;
        // The line stops at the marker's back, so an end with a marker leaves a gap.
        if (relation.to_end != RelationEnd::None) {
            EXPECT_NEAR(std::hypot(placed.end_tip.x - placed.path.end().x,
                                   placed.end_tip.y - placed.path.end().y),
                        relation_marker_length(relation.to_end), 1.0)
                << name;
        }
        // Treats both cardinalities alike: each one's centre must be outside both classes, not
        // just the one it belongs to. The pair holds a pointer so that the text block is not
        // copied.
        for (const auto& [block, center] :
             {std::pair{&placed.from_cardinality, placed.from_cardinality_center},
              std::pair{&placed.to_cardinality, placed.to_cardinality_center}})
            if (!block->empty()) {
                EXPECT_FALSE(strictly_inside(from, center)) << name << " cardinality";
                EXPECT_FALSE(strictly_inside(to, center)) << name << " cardinality";
            }
    }
}

TEST_P(ClassCorpus, NamespacesHoldTheirClasses) {
    Laid laid = laid_out(testing::read_file(GetParam()));
    for (const PlacedNamespace& ns : laid.layout.namespaces)
        for (const PlacedClass& placed : laid.layout.classes) {
            bool member = false;
            // Follows the parents outwards, so a class in an inner namespace is also a member of
            // each namespace around it and must lie within those boxes too.
            for (int n = laid.diagram.classes[placed.index].namespace_index; n >= 0;
                 n = laid.diagram.namespaces[n].parent)
                member = member || n == int(ns.index);
            if (!member)
                continue;
            // Both boxes have upright sides, so two opposite corners are enough to show that the
            // whole class is inside.
            EXPECT_TRUE(ns.box.contains({placed.box.x, placed.box.y}) &&
                        ns.box.contains({placed.box.right(), placed.box.bottom()}))
                << laid.diagram.classes[placed.index].id << " outside "
                << laid.diagram.namespaces[ns.index].name;
            // The title is placed by its centre, so half its height is added to get its lower
            // edge.
            EXPECT_LT(ns.title_center.y + ns.title.height / 2, placed.box.y)
                << "title over " << laid.diagram.classes[placed.index].id;
        }
}

// The laid-out model as text, compared with the checked-in dump so a change is a reviewed diff.
TEST_P(ClassCorpus, MatchesTheCheckedInLayoutDump) {
    Laid laid = laid_out(testing::read_file(GetParam()));
    // The comparison returns a description of the difference, and an empty string means that the
    // dumps agree.
    std::string difference =
        testing::compare_layout_dump(GetParam(), dump_class_layout(laid.diagram, laid.layout));
    EXPECT_TRUE(difference.empty()) << difference;
}

INSTANTIATE_TEST_SUITE_P(Corpus, ClassCorpus, ::testing::ValuesIn(testing::corpus("class-")),
                         [](const auto& info) {
                             // File names contain '-', which gtest does not accept in test names.
                             std::string name = info.param.stem().string();
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Box heights and divider positions as Mermaid lays out a class, in line heights (the font's
// rounded ascent plus descent) and its 12 px padding; only the first annotation is shown.
TEST(ClassLayout, CompartmentsFollowMermaidsGeometry) {
    const FontStyle font{16, false, false};
    const double h = std::round(font_ascent(font)) + std::round(font_descent(font));
    struct Case {
        const char* body;
        double height, first_divider, second_divider;
        std::size_t lines;
    };
    // A first compartment with one member puts the second divider h + 24 below the first. Each
    // further member in the same compartment adds h + 3, as +z shows: 4h + 75 against 3h + 72. If
    // h were 18, the class with only +x would be 36 + 72 = 108 high, with dividers at 42 and 84.
    // The last case has two annotations yet four lines, since the second one is dropped.
    const Case cases[] = {
        {"class A", h + 60, h + 24, h + 42, 1},
        {"class A {\n+x\n}", 2 * h + 72, h + 24, 2 * h + 48, 2},
        {"class A {\n+y()\n}", 2 * h + 78, h + 24, h + 48, 2},
        {"class A {\n+x\n+y()\n}", 3 * h + 72, h + 24, 2 * h + 48, 3},
        {"class A {\n+x\n+z\n+y()\n}", 4 * h + 75, h + 24, 3 * h + 51, 4},
        {"class A {\n<<interface>>\n<<service>>\n+x\n+y()\n}", 4 * h + 72, 2 * h + 24, 3 * h + 48,
         4},
    };
    for (const Case& c : cases) {
        Laid laid = laid_out(std::string("classDiagram\n") + c.body);
        ASSERT_EQ(laid.layout.classes.size(), 1u) << c.body;
        const PlacedClass& placed = laid.layout.classes.front();
        EXPECT_NEAR(placed.box.height, c.height, 0.01) << c.body;
        // Dividers are measured from the top of the box, so the check does not depend on where the
        // layout puts the class.
        EXPECT_NEAR(placed.first_divider - placed.box.y, c.first_divider, 0.01) << c.body;
        EXPECT_NEAR(placed.second_divider - placed.box.y, c.second_divider, 0.01) << c.body;
        EXPECT_EQ(placed.lines.size(), c.lines) << c.body;
    }
}

// Mermaid sizes the box to the union of the centred name and the members starting at the
// centre, so a box with members is wider on the right than its widest member needs.
TEST(ClassLayout, WidthIsHalfTheNameAndTheWidestMember) {
    Laid laid = laid_out("classDiagram\nclass Animal {\n+String gender\n+mate()\n}");
    ASSERT_EQ(laid.layout.classes.size(), 1u);
    const PlacedClass& placed = laid.layout.classes.front();
    // The name is measured in bold and the members in the regular face, as they are drawn. With a
    // name 60 wide and a member 110 wide, the box would be 30 + max(30, 110) + 24 = 164.
    const double name = text_width("Animal", FontStyle{16, true, false});
    const double member = text_width("+String gender", FontStyle{16, false, false});
    EXPECT_NEAR(placed.box.width, name / 2 + std::max(name / 2, member) + 24, 0.01);
    EXPECT_NEAR(placed.lines[1].baseline.x, placed.box.x + 12, 0.01);
    EXPECT_NEAR(placed.lines[0].baseline.x, placed.box.center().x, 0.01);
}

// Widths remembered within a render keep bold, italic and size apart.
TEST(ClassLayout, RememberedWidthsKeepTheirStyles) {
    // Widths are remembered while this object lives. Asking twice for each style covers both a
    // first measurement and a repeated one. The text stays the same throughout, so a memory that
    // ignored size, bold or italic would return the width of an earlier style.
    TextWidthScope scope;
    for (const FontStyle& style : {FontStyle{16, false, false}, FontStyle{16, true, false},
                                   FontStyle{16, false, true}, FontStyle{11, false, false}})
        for (int twice = 0; twice < 2; ++twice)
            EXPECT_EQ(measured_width("+getWidth() int", style),
                      text_width("+getWidth() int", style))
                << style.size_px << style.bold << style.italic;
}

// Sideways diagrams list their classes top-down in the order they were written.
TEST(ClassLayout, SidewaysRanksKeepTheWrittenOrderTopDown) {
    // Turning the ranks from right to left must not turn the order within a rank, so both
    // directions expect A above C above E.
    for (const char* direction : {"LR", "RL"}) {
        Laid laid = laid_out(std::string("classDiagram\ndirection ") + direction +
                             "\nA -- B\nC -- D\nE -- F");
        auto top = [&](const char* id) {
            return laid.layout.classes[laid.diagram.class_index.at(id)].box.y;
        };
        EXPECT_LT(top("A"), top("C")) << direction;
        EXPECT_LT(top("C"), top("E")) << direction;
    }
}

// Markers are drawn as paths: a filled diamond for composition, a hollow one for aggregation.
TEST(ClassSvg, MarkersArePathsFilledByKind) {
    // Counts paths that end in Z, so the relation's open line is left out. The pattern expects
    // fill directly after d, which ties it to the order in which the attributes are written.
    auto closed_paths = [](const std::string& svg, const std::string& fill) {
        std::regex pattern("<path d=\"M[^\"]*Z\" fill=\"" + fill + "\"");
        return std::distance(std::sregex_iterator(svg.begin(), svg.end(), pattern),
                             std::sregex_iterator());
    };
    Result composition = render("classDiagram\nCar *-- Wheel");
    Result aggregation = render("classDiagram\nPond o-- Duck");
    ASSERT_TRUE(composition.ok() && aggregation.ok());
    // Each marker is checked for both fills, so a diamond drawn twice, filled and hollow, would
    // fail.
    EXPECT_EQ(closed_paths(composition.svg(), "#333333"), 1);
    EXPECT_EQ(closed_paths(composition.svg(), "none"), 0);
    EXPECT_EQ(closed_paths(aggregation.svg(), "#333333"), 0);
    EXPECT_EQ(closed_paths(aggregation.svg(), "none"), 1);
}

TEST(ClassSvg, GenericsAndMembersAreEscapedText) {
    // Tildes become angle brackets, which must be escaped in SVG text. What follows a method's
    // parentheses is shown after " : ", and the entity #9829; becomes the character U+2665.
    Result result = render("classDiagram\nclass Box~T~ {\n+List~int~ items\n+heart() #9829;\n}");
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_NE(result.svg().find(">Box&lt;T&gt;<"), std::string::npos);
    EXPECT_NE(result.svg().find(">+List&lt;int&gt; items<"), std::string::npos);
    EXPECT_NE(result.svg().find(">+heart() : \u2665<"), std::string::npos);
}

// Cardinalities are small text beside the line's ends, as Mermaid's 11 px edge terminals.
TEST(ClassSvg, CardinalitiesAreSmallText) {
    Result result = render("classDiagram\nCustomer \"1\" --> \"0..*\" Ticket : buys");
    ASSERT_TRUE(result.ok()) << result.error().message;
    // Matches size, colour and text in one string, so the small size must belong to the
    // cardinality itself. The relation's own label keeps 16 px.
    EXPECT_NE(result.svg().find("font-size=\"11\" fill=\"#333333\">1<"), std::string::npos);
    EXPECT_NE(result.svg().find("font-size=\"11\" fill=\"#333333\">0..*<"), std::string::npos);
    EXPECT_NE(result.svg().find("font-size=\"16\" fill=\"#333333\">buys<"), std::string::npos);
}

TEST(ClassRender, ErrorsNameTheLine) {
    Result result = render("classDiagram\nA <|-- B\nA <|-= B");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().line, 3);
    // rfind with position 0 only tests whether the message starts with this text and leaves its
    // ending open.
    EXPECT_EQ(result.error().message.rfind("Parse error on line 3: ", 0), 0u)
        << result.error().message;
    Result empty = render("classDiagram\n");
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().message, "The class diagram has no classes");
}

// Bounded work: 2,000 boxes and 4,000 links lay out (the time is the benchmark's to watch).
TEST(ClassRender, LargeDiagramRenders) {
    // The fixed seed gives the same sequence of numbers on every run.
    std::mt19937 random(42);
    std::string text = "classDiagram\n";
    // Each class takes its parent from the classes numbered below it, so these 1,999 links form
    // one tree over C0 to C1999 without a cycle.
    for (unsigned i = 1; i < 2000; ++i)
        text += "C" + std::to_string(random() % i) + " <|-- C" + std::to_string(i) + " : r\n";
    // These 2,001 links bring the total to 4,000. Their ends are drawn freely, so cycles, repeated
    // pairs and links from a class to itself can occur, and the layout has to cope with them.
    for (unsigned i = 0; i < 2001; ++i)
        text += "C" + std::to_string(random() % 2000) + " --> C" + std::to_string(random() % 2000) +
                "\n";
    Result result = render(text);
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_GT(result.svg().size(), 100000u);
}

} // namespace
} // namespace mermaid
