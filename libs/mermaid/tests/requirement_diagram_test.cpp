// Requirement diagrams: statements to the model, errors with their positions, the checked-in
// layout dumps, and the drawn result.
#include "requirement_model.h"
#include "source_preamble.h"
#include "test_support.h"

#include <mermaid/mermaid.h>

#include <gtest/gtest.h>

namespace mermaid {
namespace {

// Returns the variant as it is, so callers must test which side it holds before using std::get,
// which throws on the wrong one.
std::variant<RequirementDiagram, ParseError> parse(const std::string& text) {
    Preamble p = read_preamble(text);
    return parse_requirement_diagram(p.body, p.keyword_offset);
}

// One line per node and relation, in the order of the model.
std::string summary(const RequirementDiagram& d) {
    std::string out;
    for (const RequirementNode& n : d.nodes) {
        out += std::string(requirement_kind_title(n.kind)) + " " + n.name;
        // The first pair is spelled out because it fixes the element type of the list; the bare
        // braces after it have no type of their own. Empty fields are skipped, so an expected
        // string names just what the statement set.
        for (const auto& [key, value] : {std::pair{"id", n.id},
                                         {"text", n.text},
                                         {"risk", n.risk},
                                         {"verify", n.verify_method},
                                         {"type", n.type},
                                         {"docref", n.docref}})
            if (!value.empty())
                out += std::string(" ") + key + "=" + value;
        out += "; ";
    }
    // Links refer to nodes by index. They are printed after all nodes, wherever they stood in the
    // text.
    for (const RequirementLink& l : d.links)
        out += d.nodes[l.from].name + " " + relation_name(l.relation) + " " + d.nodes[l.to].name +
               "; ";
    return out;
}

// The expected text is what summary() returns, including the "; " after the last entry.
struct ParseCase {
    const char* text;
    const char* expected;
};

TEST(RequirementParser, StatementsBecomeTheModel) {
    // Keys and values are accepted in any of the cases used here and come out in one form: "risk:
    // HIGH" gives High, and both verifymethod and verifyMethod are read. Nodes keep the order in
    // which the text first mentions them. In "c <- copies - d" c is therefore listed before d,
    // although the link runs from d to c.
    const ParseCase cases[] = {
        {"requirementDiagram\nrequirement r {\nid: 1\ntext: \"the text\"\nrisk: HIGH\n"
         "verifymethod: test\n}",
         "Requirement r id=1 text=the text risk=High verify=Test; "},
        {"requirementDiagram\ndesignConstraint \"quoted name\" {\nrisk: medium\n"
         "verifyMethod: Demonstration\n}",
         "Design Constraint quoted name risk=Medium verify=Demonstration; "},
        {"requirementDiagram\nelement e {\ntype: simulation\ndocRef: reqs/e\n}",
         "Element e type=simulation docref=reqs/e; "},
        // Both directions of writing a relation, and ends never declared become elements.
        {"requirementDiagram\na - satisfies -> b\nc <- copies - d",
         "Element a; Element b; Element c; Element d; a satisfies b; d copies c; "},
        {"requirementDiagram\nx - contains -> y\nx - derives -> y\nx - verifies -> y\n"
         "x - refines -> y\nx - traces -> y",
         "Element x; Element y; x contains y; x derives y; x verifies y; x refines y; x traces "
         "y; "},
        {"requirementDiagram\nfunctionalRequirement f {\n}\ninterfaceRequirement i {\n}\n"
         "performanceRequirement p {\n}\nphysicalRequirement q {\n}",
         "Functional Requirement f; Interface Requirement i; Performance Requirement p; "
         "Physical Requirement q; "},
    };
    for (const ParseCase& c : cases) {
        auto parsed = parse(c.text);
        // Fatal, because std::get on the next check would throw if the text had not parsed.
        ASSERT_TRUE(std::holds_alternative<RequirementDiagram>(parsed))
            << c.text << "\n"
            << std::get<ParseError>(parsed).what;
        EXPECT_EQ(summary(std::get<RequirementDiagram>(parsed)), c.expected) << c.text;
    }
}

TEST(RequirementParser, DirectionStylesAndClassesAreKept) {
    // The class is attached to r before its classDef appears, so the order of these statements
    // must not matter. The node keeps the name of the class, the definition is stored under that
    // name in class_defs, and the style statement sets the node's own style.
    auto parsed = parse("requirementDiagram\ndirection LR\nrequirement r:::hot {\n}\n"
                        "classDef hot fill:#f00\nstyle r stroke:#00f\n");
    ASSERT_TRUE(std::holds_alternative<RequirementDiagram>(parsed));
    const auto& d = std::get<RequirementDiagram>(parsed);
    EXPECT_EQ(d.direction, FlowDirection::LeftRight);
    ASSERT_EQ(d.nodes.size(), 1u);
    EXPECT_EQ(d.nodes[0].classes, std::vector<std::string>{"hot"});
    EXPECT_TRUE(d.class_defs.count("hot"));
    EXPECT_TRUE(d.nodes[0].style.stroke.has_value());
}

struct ErrorCase {
    const char* text;
    const char* message;
    int line, column;
};

TEST(RequirementParser, ErrorsNameLineColumnAndWhatWasExpected) {
    const ErrorCase cases[] = {
        {"requirementDiagram\nrequirement r {\nrisk: severe\n}",
         "Parse error on line 3: unexpected token 'severe', expected Low, Medium or High", 3, 7},
        {"requirementDiagram\nrequirement r {\nverifymethod: guess\n}",
         "Parse error on line 3: unexpected token 'guess', expected Analysis, Inspection, Test or "
         "Demonstration",
         3, 15},
        {"requirementDiagram\nelement e {\nid: 3\n}",
         "Parse error on line 3: unexpected token 'id', expected type or docref", 3, 1},
        {"requirementDiagram\na - likes -> b",
         "Parse error on line 2: unexpected token 'likes', expected contains, copies, derives, "
         "satisfies, verifies, refines or traces",
         2, 5},
        {"requirementDiagram\nrequirement r {\nid: 1\n",
         "Parse error on line 4: expected '}' to close 'r'", 4, 1},
        {"requirementDiagram\nhello world",
         "Parse error on line 2: unexpected token 'hello', "
         "expected a requirement, an element or a relation",
         2, 1},
    };
    for (const ErrorCase& c : cases) {
        // Goes through render() instead of parse(), so the "Parse error on line" prefix is checked
        // together with the separate line and column.
        Result result = render(c.text);
        ASSERT_FALSE(result.ok()) << c.text;
        EXPECT_EQ(result.error().message, c.message);
        EXPECT_EQ(result.error().line, c.line) << c.text;
        EXPECT_EQ(result.error().column, c.column) << c.text;
    }
}

// Counts occurrences by moving one character past the start of each match, so overlapping matches
// would count as well.
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(RequirementSvg, ContainsIsSolidWithACircleOthersDashedWithAnArrow) {
    // r has a field and e has none, so just one box needs a divider. Of the three relations one is
    // contains and two are not; the counts below follow from this.
    Result result = render("requirementDiagram\nrequirement r {\nid: 1\n}\nelement e {\n}\n"
                           "r - contains -> e\ne - satisfies -> r\ne - traces -> r\n");
    ASSERT_TRUE(result.ok()) << result.error().message;
    const std::string& svg = result.svg();
    EXPECT_EQ(count(svg, "stroke-dasharray=\"10,7\""), 2u);
    EXPECT_EQ(count(svg, "<circle"), 1u);
    // Two lines form the cross and one is the divider: 2 + 1 = 3.
    EXPECT_EQ(count(svg, "<line"), 3u) << "the cross in the circle and the divider under r";
    // Three relation lines and two open arrowheads; no filled marker.
    EXPECT_EQ(count(svg, "<path"), 5u);
    EXPECT_EQ(count(svg, "<polygon"), 0u);
    // The label's angle brackets have to appear escaped, or the SVG would not be well-formed.
    EXPECT_EQ(count(svg, "&lt;&lt;contains&gt;&gt;"), 1u);
}

class RequirementCorpus : public ::testing::TestWithParam<std::filesystem::path> {};

// Compares a text dump of the layout with a stored file, so a deliberate change to the layout also
// changes the expected dumps.
TEST_P(RequirementCorpus, LayoutMatchesTheCheckedInDump) {
    auto parsed = parse(testing::read_file(GetParam()));
    ASSERT_TRUE(std::holds_alternative<RequirementDiagram>(parsed));
    const auto& d = std::get<RequirementDiagram>(parsed);
    auto laid = layout_requirement_diagram(d, default_layout_options(), 16);
    // The layout may come back empty, so it is tested before it is dereferenced.
    ASSERT_TRUE(laid);
    EXPECT_TRUE(testing::matches_layout_file(GetParam(), dump_requirement_layout(d, *laid)));
}

// Checks geometry that must hold for any input, so it still says something when the dumps are
// regenerated.
TEST_P(RequirementCorpus, BoxesHoldTheirTextAndRelationsMeetTheirEnds) {
    auto parsed = parse(testing::read_file(GetParam()));
    const auto& d = std::get<RequirementDiagram>(parsed);
    auto laid = layout_requirement_diagram(d, default_layout_options(), 16);
    ASSERT_TRUE(laid);
    for (const PlacedRequirement& a : laid->nodes) {
        // Text has to leave 10 free on both sides, with half a unit of tolerance. A box 120 wide
        // admits fields up to 120 - 20 + 0.5 = 100.5.
        for (const LabelBlock& field : a.fields)
            EXPECT_LE(field.width, a.box.width - 2 * 10 + 0.5) << d.nodes[a.node].name;
        EXPECT_LE(a.name.width, a.box.width - 2 * 10 + 0.5) << d.nodes[a.node].name;
        if (!a.fields.empty()) {
            // fields_top is the baseline of the first field, so subtracting the ascent gives the
            // upper edge of its text, which must lie below the divider.
            EXPECT_GT(a.fields_top - a.fields.front().ascent, a.divider) << d.nodes[a.node].name;
            // The baseline of the last field: with three fields, a top of 50 and a step of 20 it
            // is 50 + 2 * 20 = 90. Subtracting 1 from the unsigned size relies on the check for
            // empty fields above.
            double last = a.fields_top + double(a.fields.size() - 1) * a.field_step;
            // Height minus ascent is the part of the text below its baseline; that part must end
            // inside the box too.
            EXPECT_LE(last + a.fields.back().height - a.fields.back().ascent, a.box.bottom())
                << d.nodes[a.node].name;
        }
        for (const PlacedRequirement& b : laid->nodes)
            if (&a != &b) {
                // Comparing addresses keeps a box from being tested against itself, which would
                // always intersect.
                EXPECT_FALSE(a.box.intersects(b.box))
                    << d.nodes[a.node].name << " and " << d.nodes[b.node].name;
            }
    }
    // Both conditions are needed. A point far above the box can still be in line with its left
    // side, which satisfies the distance test alone; the centre of the box satisfies the
    // containment test alone.
    auto on_border = [](const Rect& r, Point p) {
        bool inside =
            p.x >= r.x - 1 && p.x <= r.right() + 1 && p.y >= r.y - 1 && p.y <= r.bottom() + 1;
        bool near = std::min({std::abs(p.x - r.x), std::abs(p.x - r.right()), std::abs(p.y - r.y),
                              std::abs(p.y - r.bottom())}) < 1.5;
        return inside && near;
    };
    for (const PlacedRequirementLink& link : laid->links) {
        // A placed link stores the index of its relation in the model, and that relation's ends in
        // turn index the nodes. Placed nodes must therefore keep the order of the model's nodes.
        const RequirementLink& source = d.links[link.link];
        if (link.arrow_tip) {
            EXPECT_TRUE(on_border(laid->nodes[source.to].box, *link.arrow_tip));
        }
        // The centre of the mark lies its radius plus 1 from the start of the path, so the circle
        // clears that point by about 1. The tolerance is half a unit.
        if (link.contains_mark) {
            EXPECT_LT(std::abs(std::hypot(link.contains_mark->x - link.path.start().x,
                                          link.contains_mark->y - link.path.start().y) -
                               (kRequirementContainsRadius + 1)),
                      0.5);
        }
    }
}

TEST_P(RequirementCorpus, DrawsInBothThemes) {
    std::string text = testing::read_file(GetParam());
    for (Theme theme : {Theme::Default, Theme::Dark}) {
        Result result = render(text, {theme});
        ASSERT_TRUE(result.ok()) << result.error().message;
        // Guards against a picture that is valid but practically blank.
        EXPECT_GT(testing::drawn_share(result.svg()), 0.02);
        // Styling has to be carried by the elements themselves, without a style sheet in the SVG.
        EXPECT_EQ(result.svg().find("<style"), std::string::npos);
        // The opening brackets stand directly before the word, so titles such as Functional
        // Requirement don't match. A file added to this corpus needs at least one plain
        // requirement.
        EXPECT_NE(result.svg().find("&lt;&lt;Requirement&gt;&gt;"), std::string::npos);
    }
}

// Runs the three corpus tests once for each file found and names each run after its file.
INSTANTIATE_TEST_SUITE_P(Data, RequirementCorpus,
                         ::testing::ValuesIn(testing::corpus_in("charts3", "requirement")),
                         [](const auto& info) { return testing::test_name(info.param); });

} // namespace
} // namespace mermaid
