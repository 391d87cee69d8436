// Checks on laid-out entity-relationship diagrams: entities that overlap, attribute text that
// leaves its cell, relationships that do not meet their entities, and the crow's-foot markers
// of both ends.
#include "er_layout.h"
#include "er_parser.h"
#include "source_preamble.h"
#include "test_support.h"
#include "text_measure.h"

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

struct Laid {
    ErDiagram diagram;
    ErLayout layout;
};

Laid laid_out(const std::string& text) {
    Preamble p = read_preamble(text);
    auto parsed = parse_er_diagram(p.body, p.keyword_offset);
    EXPECT_TRUE(std::holds_alternative<ErDiagram>(parsed));
    Laid result{std::get<ErDiagram>(std::move(parsed)), {}};
    auto layout = layout_er_diagram(result.diagram,
                                    er_layout_options(default_layout_options(), ConfigTree{}), 16);
    EXPECT_TRUE(layout);
    if (layout)
        result.layout = std::move(*layout);
    return result;
}

class ErCorpus : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(ErCorpus, EntitiesHoldTheirTablesAndDoNotOverlap) {
    Laid laid = laid_out(testing::read_file(GetParam()));
    const auto& entities = laid.layout.entities;
    for (const PlacedEntity& e : entities) {
        const std::string& id = laid.diagram.entities[e.index].id;
        EXPECT_LE(e.name.width, e.box.width) << id;
        for (const auto& row : e.cells)
            for (const ErCell& cell : row) {
                EXPECT_LE(cell.box.right(), e.box.right() + 0.01) << id << " " << cell.text;
                EXPECT_LE(cell.box.bottom(), e.box.bottom() + 0.01) << id << " " << cell.text;
                double width = text_width(cell.text, laid.layout.font);
                EXPECT_LE(cell.text_start.x + width, cell.box.right()) << id << " " << cell.text;
                EXPECT_LT(cell.text_start.y, cell.box.bottom()) << id << " " << cell.text;
            }
        if (!e.rows.empty()) {
            EXPECT_GT(e.rows.front().y, e.name_center.y + e.name.height / 2 - 0.01) << id;
        }
    }
    for (std::size_t i = 0; i < entities.size(); ++i)
        for (std::size_t j = i + 1; j < entities.size(); ++j)
            EXPECT_FALSE(entities[i].box.intersects(entities[j].box))
                << laid.diagram.entities[i].id << " overlaps " << laid.diagram.entities[j].id;
}

TEST_P(ErCorpus, RelationshipsMeetBothEntitiesWithRoomForTheirMarkers) {
    Laid laid = laid_out(testing::read_file(GetParam()));
    for (const PlacedErRelation& placed : laid.layout.relations) {
        const ErRelation& r = laid.diagram.relations[placed.index];
        if (r.from == r.to)
            continue;
        const Rect& from = laid.layout.entities[laid.diagram.entity_index.at(r.from)].box;
        const Rect& to = laid.layout.entities[laid.diagram.entity_index.at(r.to)].box;
        EXPECT_LT(distance_to_border(from, placed.path.start()), 1.5) << r.from << "-" << r.to;
        EXPECT_LT(distance_to_border(to, placed.path.end()), 1.5) << r.from << "-" << r.to;
        // Markers must not run into the label.
        if (placed.label_box) {
            auto clearance = [&](Point tip) { return distance_to_border(*placed.label_box, tip); };
            EXPECT_GT(clearance(placed.path.start()), er_marker_length(r.from_cardinality))
                << r.from << "-" << r.to;
            EXPECT_GT(clearance(placed.path.end()), er_marker_length(r.to_cardinality))
                << r.from << "-" << r.to;
        }
    }
}

// The laid-out model as text, compared with the checked-in dump so a change is a reviewed diff.
TEST_P(ErCorpus, MatchesTheCheckedInLayoutDump) {
    Laid laid = laid_out(testing::read_file(GetParam()));
    std::string difference =
        testing::compare_layout_dump(GetParam(), dump_er_layout(laid.diagram, laid.layout));
    EXPECT_TRUE(difference.empty()) << difference;
}

INSTANTIATE_TEST_SUITE_P(Corpus, ErCorpus, ::testing::ValuesIn(testing::corpus("er-")),
                         [](const auto& info) {
                             std::string name = info.param.stem().string();
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Each end draws its own marker: circles for the optional ends, bars for the mandatory.
TEST(ErSvg, BothEndsGetTheirMarkers) {
    struct Case {
        const char* relation;
        int circles;
    };
    for (const Case& c : {Case{"A ||--|| B : x", 0}, Case{"A |o--|| B : x", 1},
                          Case{"A }o--o{ B : x", 2}, Case{"A }|--o| B : x", 1}}) {
        Result result = render(std::string("erDiagram\n") + c.relation);
        ASSERT_TRUE(result.ok()) << result.error().message;
        const std::string& svg = result.svg();
        int circles = 0;
        for (std::size_t at = svg.find("<circle"); at != std::string::npos;
             at = svg.find("<circle", at + 1))
            ++circles;
        EXPECT_EQ(circles, c.circles) << c.relation;
        EXPECT_EQ(svg.find("<marker"), std::string::npos);
    }
    Result dashed = render("erDiagram\nA ||..|| B : x");
    ASSERT_TRUE(dashed.ok());
    EXPECT_NE(dashed.svg().find("stroke-dasharray"), std::string::npos);
    Result solid = render("erDiagram\nA ||--|| B : x");
    EXPECT_EQ(solid.svg().find("stroke-dasharray"), std::string::npos);
}

// Bounded work: 2,000 boxes and 4,000 links lay out (the time is the benchmark's to watch).
TEST(ErRender, LargeDiagramRenders) {
    std::mt19937 random(42);
    std::string text = "erDiagram\n";
    for (unsigned i = 1; i < 2000; ++i)
        text += "E" + std::to_string(random() % i) + " ||--o{ E" + std::to_string(i) + " : has\n";
    for (unsigned i = 0; i < 2001; ++i)
        text += "E" + std::to_string(random() % 2000) + " }|..|| E" +
                std::to_string(random() % 2000) + " : refs\n";
    Result result = render(text);
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_GT(result.svg().size(), 100000u);
}

} // namespace
} // namespace mermaid
