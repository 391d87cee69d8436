// Architecture diagrams: groups, services, junctions and edges with sides, errors, the grid's
// checked-in dumps and the drawn result.
#include "architecture_model.h"
#include "source_preamble.h"
#include "test_support.h"

#include <mermaid/mermaid.h>

#include <gtest/gtest.h>

namespace mermaid {
namespace {

std::variant<ArchDiagram, ParseError> parse(const std::string& text) {
    Preamble p = read_preamble(text);
    return parse_architecture(p.body, p.keyword_offset);
}

std::string summary(const ArchDiagram& d) {
    const char* kinds[] = {"service", "junction", "group"};
    const char* sides = "LRTB";
    std::string out;
    for (const ArchNode& n : d.nodes) {
        out += std::string(kinds[int(n.kind)]) + " " + n.id;
        if (!n.icon.empty())
            out += "(" + n.icon + ")";
        if (!n.title.empty())
            out += "[" + n.title + "]";
        if (n.group >= 0)
            out += " in " + d.nodes[n.group].id;
        out += "; ";
    }
    for (const ArchEdge& e : d.edges) {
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
        ASSERT_TRUE(std::holds_alternative<ArchDiagram>(parsed))
            << text << std::get<ParseError>(parsed).what;
        EXPECT_EQ(summary(std::get<ArchDiagram>(parsed)), expected) << text;
    }
}

TEST(ArchitectureParser, ErrorsNameTheirPosition) {
    struct Case {
        const char* text;
        const char* message;
        int line, column;
    };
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
        ASSERT_FALSE(result.ok()) << c.text;
        EXPECT_EQ(result.error().message, c.message);
        EXPECT_EQ(result.error().line, c.line) << c.text;
        EXPECT_EQ(result.error().column, c.column) << c.text;
    }
}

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
        Point a = laid.nodes[0].box.center(), b = laid.nodes[1].box.center();
        auto sign = [](double v) { return v > 0.5 ? 1 : v < -0.5 ? -1 : 0; };
        EXPECT_EQ(sign(b.x - a.x), c.dx) << c.edge;
        EXPECT_EQ(sign(b.y - a.y), c.dy) << c.edge;
        // The edge leaves and enters at the named sides, in straight runs.
        const auto& points = laid.edges[0].points;
        for (std::size_t i = 1; i < points.size(); ++i)
            EXPECT_TRUE(points[i].x == points[i - 1].x || points[i].y == points[i - 1].y) << c.edge;
    }
}

class ArchitectureCorpus : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(ArchitectureCorpus, LayoutMatchesTheCheckedInDump) {
    auto parsed = parse(testing::read_file(GetParam()));
    ASSERT_TRUE(std::holds_alternative<ArchDiagram>(parsed));
    const auto& d = std::get<ArchDiagram>(parsed);
    EXPECT_TRUE(testing::matches_layout_file(
        GetParam(), dump_architecture_layout(d, layout_architecture(d, 16))));
}

TEST_P(ArchitectureCorpus, GroupsEncloseTheirServicesAndServicesDoNotOverlap) {
    auto parsed = parse(testing::read_file(GetParam()));
    const auto& d = std::get<ArchDiagram>(parsed);
    ArchLayout laid = layout_architecture(d, 16);
    std::map<std::size_t, Rect> frames;
    for (const PlacedArchNode& g : laid.groups)
        frames[g.node] = g.box;
    for (const PlacedArchNode& s : laid.nodes) {
        for (int g = d.nodes[s.node].group; g >= 0; g = d.nodes[g].group) {
            const Rect& f = frames[std::size_t(g)];
            EXPECT_TRUE(f.contains({s.box.x, s.box.y}) &&
                        f.contains({s.box.right(), s.box.bottom()}))
                << d.nodes[s.node].id << " in " << d.nodes[g].id;
        }
        for (const PlacedArchNode& t : laid.nodes)
            if (&s != &t && s.box.width > 0 && t.box.width > 0) {
                EXPECT_FALSE(s.box.intersects(t.box)) << d.nodes[s.node].id;
            }
    }
}

TEST_P(ArchitectureCorpus, DrawsInBothThemes) {
    std::string text = testing::read_file(GetParam());
    for (Theme theme : {Theme::Default, Theme::Dark}) {
        Result result = render(text, {theme});
        ASSERT_TRUE(result.ok()) << result.error().message;
        EXPECT_GT(testing::drawn_share(result.svg()), 0.05);
    }
}

INSTANTIATE_TEST_SUITE_P(Data, ArchitectureCorpus,
                         ::testing::ValuesIn(testing::corpus_in("charts3", "architecture")),
                         [](const auto& info) { return testing::test_name(info.param); });

} // namespace
} // namespace mermaid
