// C4 diagrams: element, boundary and relation macros to the model, errors, the row layout's
// checked-in dumps and the drawn result.
#include "c4_model.h"
#include "source_preamble.h"
#include "test_support.h"

#include <mermaid/mermaid.h>

#include <gtest/gtest.h>

namespace mermaid {
namespace {

// Gives the tests the parsed model without layout or drawing. As with any variant, the alternative
// has to be checked before std::get, which throws on the wrong one.
std::variant<C4Diagram, ParseError> parse(const std::string& text) {
    Preamble p = read_preamble(text);
    return parse_c4(p.body, p.keyword_offset);
}

// Writes boundaries, then elements, then relations, whatever their order in the text. A case can
// therefore put a relation before its elements and still expect it last. Stored indices are turned
// back into aliases, so a wrong parent or a wrong end of a relation shows up by name.
std::string summary(const C4Diagram& d) {
    std::string out;
    // A negative parent means the boundary is at the top level and prints as "-".
    for (const C4Boundary& b : d.boundaries)
        out += "boundary " + b.alias + " [" + b.type + "] in " +
               (b.parent >= 0 ? d.boundaries[b.parent].alias : "-") + "; ";
    for (const C4Element& e : d.elements) {
        out += c4_type_name(e) + " " + e.alias + " '" + e.label + "'";
        // Technology and description print only when set, so an argument stored in the wrong field
        // changes the text: the third argument is the description for Person but the technology
        // for Container.
        if (!e.technology.empty())
            out += " tech=" + e.technology;
        if (!e.description.empty())
            out += " descr=" + e.description;
        if (e.boundary >= 0)
            out += " in " + d.boundaries[e.boundary].alias;
        out += "; ";
    }
    // both is tested before back, so a relation with both flags set would print as "birel".
    for (const C4Relation& r : d.relations)
        out += std::string(r.both   ? "birel "
                           : r.back ? "back "
                                    : "rel ") +
               d.elements[r.from].alias + ">" + d.elements[r.to].alias + " '" + r.label + "'" +
               (r.technology.empty() ? "" : " [" + r.technology + "]") + "; ";
    return out;
}

// The cases also fix some less obvious rules. A comma inside quotes does not split an argument
// ("Serves, quickly"), named arguments such as $techn may stand in for positions, Rel_D reads as a
// plain relation, and the number given to RelIndex does not appear in the model's text. Rel_Back
// keeps its ends as written, a>b, and only sets a flag.
TEST(C4Parser, MacrosBecomeTheModel) {
    const std::pair<const char*, const char*> cases[] = {
        {"C4Context\nPerson(a, \"Alice\", \"A user\")\nPerson_Ext(b, Bob)\n",
         "<<person>> a 'Alice' descr=A user; <<external_person>> b 'Bob'; "},
        {"C4Container\nContainer(c, \"API\", \"Go\", \"Serves, quickly\")\nContainerDb_Ext(d, DB)\n"
         "ContainerQueue(q, \"Queue\", \"Kafka\")\n",
         "<<container>> c 'API' tech=Go descr=Serves, quickly; <<external_container_db>> d 'DB'; "
         "<<container_queue>> q 'Queue' tech=Kafka; "},
        {"C4Component\nComponent(x, X, $techn=\"Rust\", $tags=\"t\")\nSystemQueue_Ext(s, S)\n"
         "SystemDb(y, Y)\nComponentDb(z, Z)\nComponentQueue_Ext(w, W)\n",
         "<<component>> x 'X' tech=Rust; <<external_system_queue>> s 'S'; <<system_db>> y 'Y'; "
         "<<component_db>> z 'Z'; <<external_component_queue>> w 'W'; "},
        {"C4Context\nEnterprise_Boundary(e, \"E\") {\n  System_Boundary(s, \"S\") {\n"
         "    System(a, A)\n  }\n  Boundary(b, B, \"custom\") {\n  }\n}\n",
         "boundary e [ENTERPRISE] in -; boundary s [SYSTEM] in e; boundary b [custom] in e; "
         "<<system>> a 'A' in s; "},
        {"C4Deployment\nDeployment_Node(n, \"Node\", \"Ubuntu\") {\n  Node(m, \"Inner\") {\n"
         "    Container(c, C)\n  }\n}\n",
         "boundary n [Ubuntu] in -; boundary m [node] in n; <<container>> c 'C' in m; "},
        // Relations may come before the elements they join.
        {"C4Dynamic\nRel(a, b, \"Uses\", \"HTTPS\")\nBiRel(a, b, \"Syncs\")\nRel_Back(a, b, "
         "\"Calls\")\n"
         "Rel_D(a, b, d)\nRelIndex(1, b, a, \"Back\")\nSystem(a, A)\nSystem(b, B)\n",
         "<<system>> a 'A'; <<system>> b 'B'; rel a>b 'Uses' [HTTPS]; birel a>b 'Syncs'; "
         "back a>b 'Calls'; rel a>b 'd'; rel b>a 'Back'; "},
    };
    for (const auto& [text, expected] : cases) {
        auto parsed = parse(text);
        ASSERT_TRUE(std::holds_alternative<C4Diagram>(parsed))
            << text << std::get<ParseError>(parsed).what;
        EXPECT_EQ(summary(std::get<C4Diagram>(parsed)), expected) << text;
    }
}

// Elements are found again by alias and relations by their pair of aliases, so the updates come
// after the statements they change. All of the values are quoted strings, including the numbers.
TEST(C4Parser, StyleAndLayoutUpdatesApply) {
    auto parsed = parse("C4Context\nSystem(a, A)\nSystem(b, B)\nRel(a, b, \"x\")\n"
                        "UpdateElementStyle(a, $bgColor=\"grey\", $fontColor=\"red\")\n"
                        "UpdateRelStyle(a, b, $lineColor=\"blue\", $offsetY=\"-10\")\n"
                        "UpdateLayoutConfig($c4ShapeInRow=\"1\", $c4BoundaryInRow=\"3\")\n");
    ASSERT_TRUE(std::holds_alternative<C4Diagram>(parsed));
    const auto& d = std::get<C4Diagram>(parsed);
    // Colours that were given are set and the border, which was not, stays empty, so an update
    // touches only the arguments it names.
    EXPECT_TRUE(d.elements[0].colors.background && d.elements[0].colors.font);
    EXPECT_FALSE(d.elements[0].colors.border);
    EXPECT_TRUE(d.relations[0].line_color);
    // The offset keeps its sign when it is read from the string "-10".
    EXPECT_EQ(d.relations[0].offset_y, -10);
    EXPECT_EQ(d.shapes_per_row, 1);
    EXPECT_EQ(d.boundaries_per_row, 3);
    // One shape per row puts b under a.
    C4Layout laid = layout_c4(d);
    EXPECT_GT(laid.elements[1].box.y, laid.elements[0].box.bottom());
}

TEST(C4Parser, ErrorsNameTheirPosition) {
    struct Case {
        const char* text;
        const char* message;
        int line, column;
    };
    // An unclosed quote is reported where it opens, at column 11 of the line. A missing ')' is
    // reported just past the text: "System(a, A" has 11 characters, so column 12. As relations may
    // come before their elements, an unknown alias is no error until the elements are known, and
    // the position given is the start of the relation.
    const Case cases[] = {
        {"C4Context\nSystem(a, \"A)\n", "Parse error on line 2: expected a closing '\"'", 2, 11},
        {"C4Context\nSystem(a, A\n", "Parse error on line 2: expected ')' to close the arguments",
         2, 12},
        {"C4Context\nSystem(a, A)\nRel(a, ghost, \"x\")\n",
         "Parse error on line 3: unknown element 'ghost'", 3, 1},
        {"C4Context\nSystem(a, A)\nSystem(a, B)\n",
         "Parse error on line 3: the alias 'a' is used twice", 3, 1},
        {"C4Context\nSystem_Boundary(b, B) {\nSystem(a, A)\n",
         "Parse error on line 4: expected '}' to close 'b'", 4, 1},
        {"C4Context\nWidget(a, A)\n",
         "Parse error on line 2: unexpected token 'Widget', expected an element, a boundary or a "
         "relation",
         2, 1},
    };
    for (const Case& c : cases) {
        Result result = render(c.text);
        ASSERT_FALSE(result.ok()) << c.text;
        EXPECT_EQ(result.error().message, c.message);
        EXPECT_EQ(result.error().line, c.line) << c.text;
        EXPECT_EQ(result.error().column, c.column) << c.text;
    }
}

TEST(C4Svg, DynamicNumbersAndFrameStyles) {
    // Holds one deployment node and one system boundary, both without a type argument, so that
    // default types and frame styles can be told apart. UpdateElementStyle is given the alias of a
    // boundary here, not that of an element.
    Result result =
        render("C4Dynamic\nDeployment_Node(n, \"Node\") {\n  Container(a, \"A\")\n}\n"
               "System_Boundary(s, \"S\") {\n  System(b, \"B\")\n}\n"
               "Rel(a, b, \"Calls\")\nRel(b, a, \"Answers\")\n"
               "UpdateElementStyle(s, $bgColor=\"#eeffee\", $borderColor=\"#0000ff\")\n");
    ASSERT_TRUE(result.ok()) << result.error().message;
    const std::string& svg = result.svg();
    // Dynamic diagrams number their relations in order.
    EXPECT_NE(svg.find(">1: Calls<"), std::string::npos);
    EXPECT_NE(svg.find(">2: Answers<"), std::string::npos);
    // A deployment node's frame is solid, a system boundary's dashed; the default types show.
    std::size_t frames = 0, dashed = 0;
    // Frames are recognised by their corner radius alone, so giving another shape the radius 2.5
    // would upset the counts below.
    for (std::size_t at = svg.find("rx=\"2.5\""); at != std::string::npos;
         at = svg.find("rx=\"2.5\"", at + 1)) {
        ++frames;
        // The search for the dash pattern stops at the end of the same tag, so a dashed line drawn
        // later is not counted. It starts at rx, so stroke-dasharray has to come after that
        // attribute.
        std::size_t end = svg.find('>', at);
        dashed += svg.substr(at, end - at).find("stroke-dasharray") != std::string::npos;
    }
    EXPECT_EQ(frames, 2u);
    EXPECT_EQ(dashed, 1u);
    // A styled frame takes its colours and lies under the shapes it holds.
    std::size_t frame = svg.find("fill=\"#eeffee\" stroke=\"#0000ff\"");
    ASSERT_NE(frame, std::string::npos);
    // SVG paints in document order, so the frame has to come earlier in the text than the shape it
    // lies under.
    EXPECT_LT(frame, svg.find("fill=\"#1168bd\""));
    EXPECT_NE(svg.find(">[node]<"), std::string::npos);
    EXPECT_NE(svg.find(">[SYSTEM]<"), std::string::npos);
}

// The parameter is the path of one C4 file, and each test below runs for every file.
class C4Corpus : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(C4Corpus, LayoutMatchesTheCheckedInDump) {
    auto parsed = parse(testing::read_file(GetParam()));
    ASSERT_TRUE(std::holds_alternative<C4Diagram>(parsed));
    const auto& d = std::get<C4Diagram>(parsed);
    EXPECT_TRUE(testing::matches_layout_file(GetParam(), dump_c4_layout(d, layout_c4(d))));
}

TEST_P(C4Corpus, ShapesSitInsideTheirBoundariesAndApart) {
    auto parsed = parse(testing::read_file(GetParam()));
    const auto& d = std::get<C4Diagram>(parsed);
    C4Layout laid = layout_c4(d);
    // Frames are stored by the boundary's index in the model, so parents can be looked up directly
    // whatever order the layout lists them in.
    std::vector<Rect> frame(d.boundaries.size());
    for (const PlacedC4Boundary& b : laid.boundaries)
        frame[b.boundary] = b.box;
    // Compares all four sides without a tolerance. Touching edges still count as contained.
    auto contains = [](const Rect& outer, const Rect& inner) {
        return inner.x >= outer.x && inner.right() <= outer.right() && inner.y >= outer.y &&
               inner.bottom() <= outer.bottom();
    };
    for (const PlacedC4Element& e : laid.elements) {
        const C4Element& source = d.elements[e.element];
        // Climbs from the element's own boundary to the outermost one, so a system in s, itself
        // inside e, is checked against both frames. A negative index ends the climb and also skips
        // elements outside any boundary.
        for (int b = source.boundary; b >= 0; b = d.boundaries[b].parent)
            EXPECT_TRUE(contains(frame[b], e.box))
                << source.alias << " in " << d.boundaries[b].alias;
        // The description's lower edge must not pass the bottom of the box.
        EXPECT_LE(e.description_top + e.description.height, e.box.bottom()) << source.alias;
        for (const PlacedC4Element& other : laid.elements)
            if (&other != &e) {
                EXPECT_FALSE(e.box.intersects(other.box)) << source.alias;
            }
    }
    for (const C4Boundary& b : d.boundaries)
        if (b.parent >= 0) {
            // The index comes from the address of b within the vector, so the loop has to take b
            // by reference. With a copy, the subtraction would be meaningless.
            std::size_t index = std::size_t(&b - d.boundaries.data());
            EXPECT_TRUE(contains(frame[b.parent], frame[index])) << b.alias;
        }
    // Relations run from outline to outline: just inside each end's shape, then out of it.
    for (const PlacedC4Relation& r : laid.relations) {
        const C4Relation& rel = d.relations[r.relation];
        // A relation from an element to itself has no second shape to run towards.
        if (rel.from == rel.to)
            continue;
        // Steps 1.5 units to either side of the end, along the line. With at=(100,50) and
        // toward=(100,80), n is 30 and the points are (100,48.5), which must be in the shape, and
        // (100,51.5), which must be outside. The two ends must differ, since the step divides by
        // their distance.
        auto crosses_outline = [&](std::size_t element, Point at, Point toward) {
            double dx = toward.x - at.x, dy = toward.y - at.y, n = std::hypot(dx, dy);
            Point in{at.x - dx / n * 1.5, at.y - dy / n * 1.5};
            Point out{at.x + dx / n * 1.5, at.y + dy / n * 1.5};
            // Takes the relation's element index straight into laid.elements, so the layout has to
            // keep the elements in the order of the model.
            const auto& shape = laid.elements[element];
            return c4_outline_contains(d.elements[element], shape, in) &&
                   !c4_outline_contains(d.elements[element], shape, out);
        };
        // Each end is passed with the opposite end as its direction, so "out" points along the
        // line at both and the same test serves for source and target.
        EXPECT_TRUE(crosses_outline(rel.from, r.start, r.end)) << d.elements[rel.from].alias;
        EXPECT_TRUE(crosses_outline(rel.to, r.end, r.start)) << d.elements[rel.to].alias;
    }
}

TEST_P(C4Corpus, DrawsInBothThemes) {
    std::string text = testing::read_file(GetParam());
    for (Theme theme : {Theme::Default, Theme::Dark}) {
        // Each file is laid out and drawn anew for each theme, starting from the text.
        Result result = render(text, {theme});
        ASSERT_TRUE(result.ok()) << result.error().message;
        EXPECT_GT(testing::drawn_share(result.svg()), 0.1);
        // The notation's person blue is the same on both pages.
        EXPECT_NE(result.svg().find("#08427b"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Data, C4Corpus, ::testing::ValuesIn(testing::corpus_in("charts3", "c4")),
                         [](const auto& info) { return testing::test_name(info.param); });

} // namespace
} // namespace mermaid
