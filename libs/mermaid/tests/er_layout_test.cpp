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

// A relationship's curve crosses its label, also where the route turns back at the label and
// for an entity's relationship with itself.
TEST_P(ErCorpus, RelationshipCurvesCrossTheirLabels) {
    Laid laid = laid_out(testing::read_file(GetParam()));
    for (const PlacedErRelation& placed : laid.layout.relations) {
        if (!placed.label_box)
            continue;
        const ErRelation& r = laid.diagram.relations[placed.index];
        const auto& p = placed.path.points;
        bool crosses = false;
        for (std::size_t k = 0; k + 3 < p.size() && !crosses; k += 3)
            for (int step = 0; step <= 32 && !crosses; ++step) {
                double t = step / 32.0, u = 1 - t;
                Point q{u * u * u * p[k].x + 3 * u * u * t * p[k + 1].x +
                            3 * u * t * t * p[k + 2].x + t * t * t * p[k + 3].x,
                        u * u * u * p[k].y + 3 * u * u * t * p[k + 1].y +
                            3 * u * t * t * p[k + 2].y + t * t * t * p[k + 3].y};
                crosses = placed.label_box->contains(q);
            }
        EXPECT_TRUE(crosses) << r.from << "-" << r.to << " " << r.label;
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

// Each end draws its own marker: circles for the optional ends, bars for the mandatory, a
// curved foot for the many.
TEST(ErSvg, BothEndsGetTheirMarkers) {
    struct Case {
        const char* relation;
        int circles;
        int feet; // the curved crow's feet of the many ends
    };
    for (const Case& c :
         {Case{"A ||--|| B : x", 0, 0}, Case{"A |o--|| B : x", 1, 0}, Case{"A }o--o{ B : x", 2, 2},
          Case{"A }|--o| B : x", 1, 1}, Case{"A ||--|{ B : x", 0, 1}}) {
        Result result = render(std::string("erDiagram\n") + c.relation);
        ASSERT_TRUE(result.ok()) << result.error().message;
        const std::string& svg = result.svg();
        auto count = [&](const char* what) {
            int n = 0;
            for (std::size_t at = svg.find(what); at != std::string::npos;
                 at = svg.find(what, at + 1))
                ++n;
            return n;
        };
        EXPECT_EQ(count("<circle"), c.circles) << c.relation;
        // Each foot is two quadratic curves.
        EXPECT_EQ(count("Q"), 2 * c.feet) << c.relation;
        EXPECT_EQ(svg.find("<marker"), std::string::npos);
    }
    Result dashed = render("erDiagram\nA ||..|| B : x");
    ASSERT_TRUE(dashed.ok());
    EXPECT_NE(dashed.svg().find("stroke-dasharray"), std::string::npos);
    Result solid = render("erDiagram\nA ||--|| B : x");
    EXPECT_EQ(solid.svg().find("stroke-dasharray"), std::string::npos);
}

// Where the second entity goes for each direction, and disconnected entities in the order
// they were declared: left to right down the page, top to bottom across it.
TEST(ErLayout, DirectionPlacesRanksAndKeepsDeclarationOrder) {
    struct Case {
        const char* direction;
        double dx, dy; // sign of B's offset from A
    };
    for (const Case& c :
         {Case{"TB", 0, 1}, Case{"BT", 0, -1}, Case{"LR", 1, 0}, Case{"RL", -1, 0}}) {
        Laid laid = laid_out(std::string("erDiagram\ndirection ") + c.direction +
                             "\nA ||--o{ B : has\nC\nD\n");
        auto center = [&](const char* id) {
            return laid.layout.entities[laid.diagram.entity_index.at(id)].box.center();
        };
        Point a = center("A"), b = center("B"), first = center("C"), second = center("D");
        EXPECT_GT((b.x - a.x) * c.dx + (b.y - a.y) * c.dy, 100) << c.direction;
        EXPECT_LT(std::abs((b.x - a.x) * c.dy) + std::abs((b.y - a.y) * c.dx), 1) << c.direction;
        if (c.dx == 0)
            EXPECT_LT(first.x, second.x) << c.direction;
        else
            EXPECT_LT(first.y, second.y) << c.direction;
    }
}

// The table's rows are twice the line high, each column's text sits at its left padding,
// and the width a long name needs beyond the table is shared by all columns alike.
TEST(ErLayout, LongNameWidensEveryColumnAlike) {
    const std::string text = "erDiagram\nA-VERY-LONG-ENTITY-NAME-INDEED {\nint a PK\n"
                             "string bb \"note\"\n}\nSHORT {\nint a PK\nstring bb \"note\"\n}\n";
    Laid laid = laid_out(text);
    const PlacedEntity& wide = laid.layout.entities[0];
    const PlacedEntity& narrow = laid.layout.entities[1];
    ASSERT_EQ(wide.cells.size(), 2u);
    ASSERT_EQ(wide.cells[0].size(), 4u);
    const double line_h = font_height(laid.layout.font);
    for (const Rect& row : wide.rows)
        EXPECT_NEAR(row.height, 2 * line_h, 0.01);
    double extra = wide.cells[0][0].box.width - narrow.cells[0][0].box.width;
    EXPECT_GT(extra, 10);
    for (std::size_t c = 0; c < 4; ++c) {
        EXPECT_NEAR(wide.cells[0][c].box.width - narrow.cells[0][c].box.width, extra, 0.01) << c;
        EXPECT_NEAR(wide.cells[0][c].text_start.x - wide.cells[0][c].box.x, 12.5, 0.01) << c;
    }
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
