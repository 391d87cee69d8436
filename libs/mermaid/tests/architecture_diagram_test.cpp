// Architecture diagrams: groups, services, junctions and edges with sides, errors, the grid's
// checked-in dumps and the drawn result.
#include "architecture_model.h"
#include "source_preamble.h"
#include "test_support.h"

#include <mermaid/mermaid.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace mermaid {
namespace {

// Grows `r` to the smallest rectangle around both. The new corner goes into locals first, since
// the sizes are measured from it: {0, 0, 10, 10} with {5, -5, 10, 10} becomes {0, -5, 15, 15}.
void include_rect(Rect& r, const Rect& o) {
    double x0 = std::min(r.x, o.x), y0 = std::min(r.y, o.y);
    r = {x0, y0, std::max(r.right(), o.right()) - x0, std::max(r.bottom(), o.bottom()) - y0};
}

// Stops after the parser, so the tests can look at the model and at layout without drawing.
std::variant<ArchDiagram, ParseError> parse(const std::string& text) {
    Preamble p = read_preamble(text);
    return parse_architecture(p.body, p.keyword_offset);
}

// Writes the model back in a notation close to the source, so one string comparison covers every
// node and edge. Nodes come first in model order, then edges; icon, title, parent and label appear
// only when set.
std::string summary(const ArchDiagram& d) {
    // Both tables are indexed by enum value, so their order must follow the enums: node kinds as
    // service, junction, group and sides as left, right, top, bottom.
    const char* kinds[] = {"service", "junction", "group"};
    const char* sides = "LRTB";
    std::string out;
    for (const ArchNode& n : d.nodes) {
        out += std::string(kinds[int(n.kind)]) + " " + n.id;
        if (!n.icon.empty())
            out += "(" + n.icon + ")";
        if (!n.title.empty())
            out += "[" + n.title + "]";
        // A negative group means the node stands at the top level; otherwise it is an index into
        // the same list of nodes.
        if (n.group >= 0)
            out += " in " + d.nodes[n.group].id;
        out += "; ";
    }
    for (const ArchEdge& e : d.edges) {
        // The arrow parts carry their own spaces, so a plain edge gives "a:R -- L:b" and one with
        // both heads "a:B <--> T:b". "{group}" is kept per end because each end can cross its
        // frame independently.
        out += d.nodes[e.from].id + (e.from_group ? "{group}" : "") + ":" +
               sides[int(e.from_side)] + (e.arrow_from ? " <" : " ") + "--" +
               (e.arrow_to ? "> " : " ") + sides[int(e.to_side)] + ":" + d.nodes[e.to].id +
               (e.to_group ? "{group}" : "");
        if (!e.label.empty())
            out += " '" + e.label + "'";
        out += "; ";
    }
    return out;
}

TEST(ArchitectureParser, StatementsBecomeTheModel) {
    const std::pair<const char*, const char*> cases[] = {
        {"architecture-beta\ngroup api(cloud)[API]\nservice db(database)[Database] in api\n"
         "junction j in api\ngroup inner[Inner] in api\n",
         "group api(cloud)[API]; service db(database)[Database] in api; junction j in api; "
         "group inner[Inner] in api; "},
        // Groups may be named before they are declared.
        {"architecture-beta\nservice s(server)[S] in g\ngroup g(cloud)[G]\n",
         "service s(server)[S] in g; group g(cloud)[G]; "},
        {"architecture-beta\nservice a(disk)[A]\nservice b(internet)[B]\na:R -- L:b\n"
         "a:T --> B:b\nb:L <-- R:a\na{group}:B <--> T:b{group}\na:L -[calls]- R:b\n",
         "service a(disk)[A]; service b(internet)[B]; a:R -- L:b; a:T --> B:b; b:L <-- R:a; "
         "a{group}:B <--> T:b{group}; a:L -- R:b 'calls'; "},
    };
    for (const auto& [text, expected] : cases) {
        auto parsed = parse(text);
        // The message after << is evaluated only when the check fails, and then the variant does
        // hold the error; on success std::get would throw.
        ASSERT_TRUE(std::holds_alternative<ArchDiagram>(parsed))
            << text << std::get<ParseError>(parsed).what;
        EXPECT_EQ(summary(std::get<ArchDiagram>(parsed)), expected) << text;
    }
}

// Goes through the public render call, so the message, line and column are checked as a caller
// receives them.
TEST(ArchitectureParser, ErrorsNameTheirPosition) {
    struct Case {
        const char* text;
        const char* message;
        int line, column;
    };
    // Columns count from 1 and point to where the faulty part begins. In the first case column 10
    // is the opening bracket whose partner is missing; for the unknown group column 22 is the word
    // "in", not the name. A ring of groups has no single culprit, so it is reported at 1, 1.
    const Case cases[] = {
        {"architecture-beta\nservice a(server\n",
         "Parse error on line 2: expected ')' after the icon name", 2, 10},
        {"architecture-beta\nservice a(server)[A] in nowhere\n",
         "Parse error on line 2: unknown group 'nowhere'", 2, 22},
        {"architecture-beta\nservice a\nservice b\na:X -- L:b\n",
         "Parse error on line 4: unexpected token ':X', expected ':' and a side L, R, T or B", 4,
         2},
        {"architecture-beta\nservice a\nservice b\na:R - L:b\n",
         "Parse error on line 4: unexpected token '- ', expected '--' between the ends", 4, 5},
        {"architecture-beta\nservice a\na:R -- L:ghost\n",
         "Parse error on line 3: unknown service or junction 'ghost'", 3, 1},
        {"architecture-beta\nservice a\nservice a\n",
         "Parse error on line 3: the id 'a' is used twice", 3, 9},
        {"architecture-beta\ngroup a in b\ngroup b in a\nservice s in a\n",
         "Parse error on line 1: groups are nested too deeply or inside themselves", 1, 1},
    };
    for (const Case& c : cases) {
        Result result = render(c.text);
        // Has to end the test on failure, since error() is read right after it.
        ASSERT_FALSE(result.ok()) << c.text;
        EXPECT_EQ(result.error().message, c.message);
        EXPECT_EQ(result.error().line, c.line) << c.text;
        EXPECT_EQ(result.error().column, c.column) << c.text;
    }
}

// The sides of an edge decide where the second node goes: a:R -- T:b leaves to the right and
// enters from above, so b must lie both right of a and below it, with y growing downwards.
TEST(ArchitectureLayout, SidesPlaceTheOtherEnd) {
    struct Case {
        const char* edge;
        int dx, dy; // sign of b's offset from a
    };
    const Case cases[] = {
        {"a:R -- L:b", 1, 0},  {"a:L -- R:b", -1, 0}, {"a:B -- T:b", 0, 1},
        {"a:T -- B:b", 0, -1}, {"a:R -- T:b", 1, 1},  {"a:B -- R:b", -1, 1},
    };
    for (const Case& c : cases) {
        auto parsed = parse(std::string("architecture-beta\nservice a\nservice b\n") + c.edge);
        const auto& d = std::get<ArchDiagram>(parsed);
        ArchLayout laid = layout_architecture(d, 16);
        // Relies on the layout keeping the order of declaration, so index 0 is a and index 1 is b.
        Point a = laid.nodes[0].box.center(), b = laid.nodes[1].box.center();
        // Offsets of up to half a pixel count as none, so rounding in the layout does not turn an
        // aligned pair into a shifted one.
        auto sign = [](double v) { return v > 0.5 ? 1 : v < -0.5 ? -1 : 0; };
        EXPECT_EQ(sign(b.x - a.x), c.dx) << c.edge;
        EXPECT_EQ(sign(b.y - a.y), c.dy) << c.edge;
        // The edge leaves and enters at the named sides, in straight runs.
        const auto& points = laid.edges[0].points;
        // The comparison is exact: the layout has to reuse the same coordinate along a run, not
        // compute it again with a rounding error.
        for (std::size_t i = 1; i < points.size(); ++i)
            EXPECT_TRUE(points[i].x == points[i - 1].x || points[i].y == points[i - 1].y) << c.edge;
    }
}

// Everything that must hold between the boxes of a laid-out diagram, as a list of faults:
// a group frame holds the icons and titles of its members and the frames of its inner groups
// with room to spare; it meets no other group's frame, nor any service outside it; no two
// services touch; every edge is a run of straight pieces leaving and entering at its sides.
std::string layout_faults(const ArchDiagram& d, const ArchLayout& laid) {
    // An empty string means that all rules hold. Faults are gathered instead of stopping at the
    // first, so a failed comparison with "" prints the whole list.
    std::string faults;
    auto fault = [&](const std::string& what) { faults += what + "\n"; };
    auto id = [&](std::size_t node) { return d.nodes[node].id; };
    // Climbs from a node through its parents, so it is true for any enclosing group, not just the
    // nearest: a service in vpc, itself in cloud, is inside both. A node is not inside itself. The
    // climb ends because the parser refuses groups that contain themselves.
    auto inside = [&](std::size_t node, std::size_t group) {
        for (int g = d.nodes[node].group; g >= 0; g = d.nodes[std::size_t(g)].group)
            if (std::size_t(g) == group)
                return true;
        return false;
    };
    // The comparisons are strict, so an inner frame that merely touches the outer one is a fault.
    auto holds = [](const Rect& outer, const Rect& inner) {
        return outer.x < inner.x && outer.y < inner.y && inner.right() < outer.right() &&
               inner.bottom() < outer.bottom();
    };
    // Keyed by node index, so the same map serves the pairwise checks here and the lookup of a
    // frame for "{group}" ends further down.
    std::map<std::size_t, Rect> frames;
    for (const PlacedArchNode& g : laid.groups)
        frames[g.node] = g.box;
    std::vector<std::pair<std::size_t, Rect>> services; // icon and title together
    for (const PlacedArchNode& s : laid.nodes) {
        // A title is given by its centre and size and is turned into a corner rectangle before it
        // is joined with the icon. Without this, a long title could run into a neighbour
        // unnoticed.
        Rect r = s.box;
        if (!s.title.empty())
            include_rect(r, {s.title_center.x - s.title.width / 2,
                             s.title_center.y - s.title.height / 2, s.title.width, s.title.height});
        services.push_back({s.node, r});
    }
    for (const auto& [g, frame] : frames) {
        for (const auto& [h, other] : frames) {
            // Looks at each pair once and skips a group paired with itself.
            if (g >= h)
                continue;
            // Three cases: h within g, g within h, or unrelated. Nested frames must be held
            // completely, unrelated ones must not meet. Both directions are tried because an inner
            // group may be declared before its outer one and so have the smaller index.
            if (inside(h, g)   ? !holds(frame, other)
                : inside(g, h) ? !holds(other, frame)
                               : frame.intersects(other))
                fault("groups " + id(g) + " and " + id(h) + " overlap");
        }
        for (const auto& [s, box] : services)
            if (inside(s, g) ? !holds(frame, box) : frame.intersects(box))
                fault("group " + id(g) + " and " + id(s) + " overlap");
    }
    for (std::size_t i = 0; i < services.size(); ++i)
        for (std::size_t j = i + 1; j < services.size(); ++j)
            if (services[i].second.intersects(services[j].second))
                fault(id(services[i].first) + " and " + id(services[j].first) + " overlap");
    for (const PlacedArchEdge& placed : laid.edges) {
        const ArchEdge& e = d.edges[placed.edge];
        const std::string name = id(e.from) + "-" + id(e.to);
        const auto& points = placed.points;
        // Skips the remaining checks for this edge, as they take its first and last point.
        if (points.size() < 2) {
            fault("edge " + name + " is not drawn");
            continue;
        }
        for (std::size_t i = 1; i < points.size(); ++i)
            if (points[i].x != points[i - 1].x && points[i].y != points[i - 1].y)
                fault("edge " + name + " runs aslant");
        // Tells whether `p` lies on the named side of the box where this end of the edge should
        // stop.
        auto on_side = [&](Point p, std::size_t node, ArchSide side, bool group) {
            const PlacedArchNode* own = nullptr;
            for (const PlacedArchNode& s : laid.nodes)
                if (s.node == node)
                    own = &s;
            Rect r = own->box;
            const std::size_t other = node == e.from ? e.to : e.from;
            // A "{group}" end stops at the group's frame only if the other end lies outside that
            // group. For a{group}:R --> L:b{group} with both in g there is no frame to cross, so
            // the nodes' own boxes are used.
            if (group && d.nodes[node].group >= 0 &&
                !inside(other, std::size_t(d.nodes[node].group)))
                r = frames[std::size_t(d.nodes[node].group)];
            // Across the side a tiny rounding error is allowed; along it the point may be
            // anywhere, corners included.
            auto near = [](double a, double b) { return std::abs(a - b) < 1e-6; };
            switch (side) {
            case ArchSide::Left:
                return near(p.x, r.x) && p.y >= r.y && p.y <= r.bottom();
            case ArchSide::Right:
                return near(p.x, r.right()) && p.y >= r.y && p.y <= r.bottom();
            case ArchSide::Top:
                return near(p.y, r.y) && p.x >= r.x && p.x <= r.right();
            case ArchSide::Bottom:
                return near(p.y, r.bottom()) && p.x >= r.x && p.x <= r.right();
            }
            // Reached only for a value outside the enum; it gives the function a result on every
            // path.
            return false;
        };
        // Points run from the `from` end to the `to` end, whichever way the arrowheads point.
        if (!on_side(points.front(), e.from, e.from_side, e.from_group) ||
            !on_side(points.back(), e.to, e.to_side, e.to_group))
            fault("edge " + name + " does not end at its sides");
    }
    return faults;
}

// For tests that expect valid input. ASSERT macros need a function returning void, so the parse
// error is recorded with ADD_FAILURE, and std::get then throws and ends the test.
ArchDiagram parsed(const std::string& text) {
    auto result = parse(text);
    if (auto* error = std::get_if<ParseError>(&result))
        ADD_FAILURE() << text << error->what;
    return std::get<ArchDiagram>(result);
}

TEST(ArchitectureLayout, GroupsNeverOverlapAndEdgesReachTheirSides) {
    // Each diagram aims at one hard arrangement and is judged by rules instead of fixed
    // coordinates, so the layout may change its spacing without breaking these cases.
    const char* cases[] = {
        // Two groups whose services are joined side by side, and one below.
        "architecture-beta\ngroup l(cloud)[Left]\ngroup r(server)[Right]\ngroup b[Below]\n"
        "service a(server)[A] in l\nservice c(disk)[C] in l\nservice x(database)[X] in r\n"
        "service y(internet)[Y] in b\na:R -- L:x\na:B -- T:c\nx:B -- T:y\n",
        // Nested groups, an edge out of the inner group's frame and a service outside.
        "architecture-beta\ngroup cloud(cloud)[Cloud]\ngroup vpc(server)[VPC] in cloud\n"
        "service web(internet)[Web] in vpc\nservice app(server)[App] in vpc\n"
        "service db(database)[DB] in cloud\nservice user(internet)[User]\n"
        "user:R --> L:web\nweb:R --> L:app\napp{group}:B --> T:db\n",
        // Group to group on both ends, in all four directions.
        "architecture-beta\ngroup g1[One]\ngroup g2[Two]\ngroup g3[Three]\ngroup g4[Four]\n"
        "group g5[Five]\nservice a in g1\nservice b in g2\nservice c in g3\n"
        "service d in g4\nservice e in g5\n"
        "a{group}:R --> L:b{group}\na{group}:B <-- T:c{group}\n"
        "a{group}:L <--> R:d{group}\na{group}:T -- B:e{group}\n",
        // A wide group in one row and services above and beside it that share its columns.
        "architecture-beta\ngroup api(cloud)[API]\nservice s1(server)[S1] in api\n"
        "service s2(server)[S2] in api\nservice s3(server)[S3] in api\n"
        "service top(internet)[Top]\nservice side(disk)[Side]\njunction j\n"
        "s1:R -- L:s2\ns2:R -- L:s3\ns1:T -- B:j\nj:R -- L:top\ns3:R -- L:side\n",
        // Sides that ask for the same place twice, and ends that face away from each other.
        "architecture-beta\ngroup g[G]\nservice a in g\nservice b in g\nservice c\n"
        "service d\na:R -- L:b\na:R -- L:c\nd:L -- L:a\nc:T -- T:b\nb:B -- R:d\n",
        // Deep nesting with a junction inside, long titles, and an empty group.
        "architecture-beta\ngroup o[Outer group with a long title]\ngroup m[Middle] in o\n"
        "group i(disk)[Inner] in m\ngroup lone[Empty]\n"
        "service deep(server)[A service with a title long enough to wrap] in i\n"
        "junction j in m\nservice mid(database)[Mid] in o\nservice out(cloud)[Out]\n"
        "deep:R -- L:j\nj:B -- T:mid\nmid:R --> L:out\nout:T -- B:deep\n",
        // "{group}" between members of one group has no frame to cross: drawn at the nodes.
        "architecture-beta\ngroup g(cloud)[G]\nservice a in g\nservice b in g\nservice c\n"
        "a{group}:R --> L:b{group}\nb{group}:B --> T:c\n",
        // Groups joined only through their members' edges, in a ring.
        "architecture-beta\ngroup p[P]\ngroup q[Q]\ngroup r[R]\ngroup s[S]\n"
        "service p1 in p\nservice p2 in p\nservice q1 in q\nservice r1 in r\n"
        "service s1 in s\np1:R -- L:q1\nq1:B -- T:r1\nr1:L -- R:s1\ns1:T -- B:p2\n"
        "p1:B -- T:p2\n",
    };
    for (const char* text : cases) {
        ArchDiagram d = parsed(text);
        // Streaming the source names the diagram that failed, since the loop carries on with the
        // next one.
        EXPECT_EQ(layout_faults(d, layout_architecture(d, 16)), "") << text;
    }
}

TEST(ArchitectureLayout, EdgesBetweenMembersPlaceTheirGroups) {
    // a:R -- L:b with a and b in different groups puts b's group right of a's.
    struct Case {
        const char* edge;
        int dx, dy;
    };
    const Case cases[] = {
        {"a:R -- L:b", 1, 0},
        {"a:B -- T:b", 0, 1},
        {"a{group}:L --> R:b{group}", -1, 0},
        {"a{group}:T <-- B:b", 0, -1},
    };
    for (const Case& c : cases) {
        ArchDiagram d = parsed(std::string("architecture-beta\ngroup g(cloud)[G]\n"
                                           "group h(server)[H]\nservice a in g\n"
                                           "service b in h\n") +
                               c.edge);
        ArchLayout laid = layout_architecture(d, 16);
        // Stops here if a frame is missing, because both are taken by index below.
        ASSERT_EQ(laid.groups.size(), 2u);
        const Rect &g = laid.groups[0].box, &h = laid.groups[1].box;
        // For a direction of 1 or -1 the frames must be apart with a gap between them. For 0 only
        // a place wholly to the right is ruled out; the vertical check below works the same way
        // with below.
        EXPECT_EQ(c.dx > 0   ? h.x > g.right()
                  : c.dx < 0 ? h.right() < g.x
                             : !(h.x > g.right()),
                  true)
            << c.edge;
        EXPECT_EQ(c.dy > 0   ? h.y > g.bottom()
                  : c.dy < 0 ? h.bottom() < g.y
                             : !(h.y > g.bottom()),
                  true)
            << c.edge;
        EXPECT_EQ(layout_faults(d, laid), "") << c.edge;
        // Members in line with each other get a straight edge.
        EXPECT_EQ(laid.edges[0].points.size(), 2u) << c.edge;
    }
}

// Moves on by one character after a match, so overlapping matches count too: "aa" occurs twice in
// "aaa".
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(ArchitectureSvg, ArrowsFramesAndLabelsInBothThemes) {
    // Four arrowheads: one for --> and <--, two for <-->, none for --.
    const std::string text = "architecture-beta\ngroup g(cloud)[G]\ngroup h[H]\n"
                             "service a(server)[A] in g\nservice b(database)[B] in g\n"
                             "service c(disk)[C] in h\nservice d(internet)[D]\n"
                             "a:R --> L:b\na:B <-[reads]-> T:c\nc:R <-- L:d\n"
                             "b{group}:B -- T:c{group}\nb:R -- L:d\n";
    // The colours expected per theme: `line` for edges and arrowheads, `frame` for group borders.
    struct Look {
        Theme theme;
        const char *line, *frame;
    };
    for (const Look& look :
         {Look{Theme::Default, "#333333", "#c7c7f1"}, Look{Theme::Dark, "#d3d3d3", "#cccccc"}}) {
        Result result = render(text, {look.theme});
        ASSERT_TRUE(result.ok()) << result.error().message;
        const std::string& svg = result.svg();
        // These searches match literal attribute text, so they depend on the order in which the
        // writer puts the attributes. Heads are filled without a stroke, which tells them apart
        // from edges in the same colour.
        EXPECT_EQ(count(svg, std::string("fill=\"") + look.line + "\" stroke=\"none\""), 4);
        // One dashed frame for each of the two groups.
        EXPECT_EQ(count(svg, std::string("stroke=\"") + look.frame +
                                 "\" stroke-width=\"2\" "
                                 "stroke-dasharray=\"8\""),
                  2);
        // Five edges in the source, each drawn as one stroke of width 3, with or without heads.
        EXPECT_EQ(count(svg, std::string("stroke=\"") + look.line + "\" stroke-width=\"3\""), 5);
        // The label of the edge that runs down reads upwards beside it.
        EXPECT_EQ(count(svg, "rotate(-90"), 1);
        EXPECT_NE(svg.find(">reads<"), std::string::npos);
    }
}

TEST(ArchitectureSvg, MarginFollowsTheConfiguration) {
    // Reads the first width attribute, taken to be that of the svg element; 7 is the length of the
    // searched text, and stod stops at the closing quote. It uses EXPECT because a lambda with a
    // result cannot use ASSERT, and gives 0 if nothing was drawn.
    auto width = [](const std::string& text) {
        Result result = render(text);
        EXPECT_TRUE(result.ok());
        std::string svg = result.ok() ? result.svg() : "";
        std::size_t at = svg.find("width=\"");
        return at == std::string::npos ? 0.0 : std::stod(svg.substr(at + 7));
    };
    const std::string body = "architecture-beta\nservice a(server)[A]\n";
    // Compares two widths so that the size of the icon and title drops out. The padding applies on
    // both sides, so 60 px less at a padding of 10 fits a default of 40: 2 * (40 - 10).
    EXPECT_DOUBLE_EQ(
        width(body) - width("%%{init: {\"architecture\": {\"padding\": 10}}}%%\n" + body), 60);
}

// The parameter is the path of one diagram file, so each file becomes a test of its own for every
// TEST_P below.
class ArchitectureCorpus : public ::testing::TestWithParam<std::filesystem::path> {};

// Guards exact positions: a change in layout shows up here even if it breaks none of the overlap
// rules. The font size of 16 is part of the expected result.
TEST_P(ArchitectureCorpus, LayoutMatchesTheCheckedInDump) {
    auto parsed = parse(testing::read_file(GetParam()));
    ASSERT_TRUE(std::holds_alternative<ArchDiagram>(parsed));
    const auto& d = std::get<ArchDiagram>(parsed);
    EXPECT_TRUE(testing::matches_layout_file(
        GetParam(), dump_architecture_layout(d, layout_architecture(d, 16))));
}

// Applies the rules of layout_faults to the corpus, which also catches a checked-in dump that
// records a bad layout.
TEST_P(ArchitectureCorpus, NothingOverlaps) {
    ArchDiagram d = parsed(testing::read_file(GetParam()));
    EXPECT_EQ(layout_faults(d, layout_architecture(d, 16)), "");
}

TEST_P(ArchitectureCorpus, DrawsInBothThemes) {
    std::string text = testing::read_file(GetParam());
    for (Theme theme : {Theme::Default, Theme::Dark}) {
        Result result = render(text, {theme});
        ASSERT_TRUE(result.ok()) << result.error().message;
        // A low bar that catches a picture that renders without error but shows almost nothing.
        EXPECT_GT(testing::drawn_share(result.svg()), 0.05);
    }
}

// GoogleTest requires unique names made of letters, digits and underscores, so the path is passed
// through test_name instead of being used directly.
INSTANTIATE_TEST_SUITE_P(Data, ArchitectureCorpus,
                         ::testing::ValuesIn(testing::corpus_in("charts3", "architecture")),
                         [](const auto& info) { return testing::test_name(info.param); });

} // namespace
} // namespace mermaid
