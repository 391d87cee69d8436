// Checks on the drawn result that catch real faults: labels outside their shapes, arrowheads
// away from the edge ends, overlapping nodes, SVG that Qt cannot draw or draws blank, and text
// that Qt draws wider than it was measured.
#include "edge_geometry.h"
#include "flowchart_layout.h"
#include "flowchart_parser.h"
#include "sequence_layout.h"
#include "sequence_parser.h"
#include "source_preamble.h"
#include "test_support.h"

#include <mermaid/mermaid.h>

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

namespace mermaid {
namespace {

// The chart and its layout travel together because the layout refers back by index:
// PlacedNode::node and PlacedEdge::edge are positions in chart.nodes and chart.edges, so either
// half is of little use to these tests alone.
struct ParsedFlowchart {
    Flowchart chart;
    FlowLayout layout;
};

// Runs the preamble reader, the parser and the layout in turn. A parse error and a failed layout
// both give nullopt, so callers assert on the result before they use it.
std::optional<ParsedFlowchart> flowchart_of(const std::string& text) {
    Preamble p = read_preamble(text);
    auto parsed = parse_flowchart(p.body, p.keyword_offset);
    if (!std::holds_alternative<Flowchart>(parsed))
        return std::nullopt;
    // The layout has to be computed before the return below moves the chart out of the variant.
    auto layout = layout_flowchart(std::get<Flowchart>(parsed), default_layout_options(), 16);
    if (!layout)
        return std::nullopt;
    return ParsedFlowchart{std::move(std::get<Flowchart>(parsed)), std::move(*layout)};
}

// Takes the shortest distance from p to the sides of the closed outline; the modulo joins the last
// point back to the first. For the side (0,0)-(10,0), p = (4,3) gives t = 0.4 and distance 3,
// while p = (13,4) gives t = 1.3, clamped to 1, and distance 5. An empty outline returns 1e18,
// which fails the callers' upper bound.
double distance_to_outline(const std::vector<Point>& outline, Point p) {
    double best = 1e18;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        Point a = outline[i], b = outline[(i + 1) % outline.size()];
        double dx = b.x - a.x, dy = b.y - a.y;
        double len2 = dx * dx + dy * dy;
        // Two equal neighbouring points make a side of length zero; t = 0 then measures to that
        // point and avoids dividing by zero.
        double t =
            len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
        best = std::min(best, std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
    }
    return best;
}

// Draws the SVG at its own default size. A document that Qt cannot load gives a null image, which
// callers must check before they read pixels.
QImage rasterise(const std::string& svg, QColor background = Qt::white) {
    QSvgRenderer renderer(QByteArray::fromStdString(svg));
    if (!renderer.isValid())
        return {};
    QImage image(renderer.defaultSize(), QImage::Format_ARGB32);
    // A new QImage starts with uninitialised pixels, so without the fill the pixel checks would
    // read garbage wherever the SVG paints nothing.
    image.fill(background);
    QPainter painter(&image);
    renderer.render(&painter);
    // The painter is ended here so that it is no longer active on the image when the image is
    // returned.
    painter.end();
    return image;
}

class FlowchartCorpus : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(FlowchartCorpus, LabelsFitShapesAndNodesDoNotOverlap) {
    auto laid = flowchart_of(testing::read_file(GetParam()));
    ASSERT_TRUE(laid);
    const auto& nodes = laid->layout.nodes;
    for (const PlacedNode& node : nodes) {
        const FlowNode& source = laid->chart.nodes[node.node];
        // These two shapes are left out of the label check, but they still take part in the
        // overlap check below.
        if (source.shape == NodeShape::SmallCircle || source.shape == NodeShape::FramedCircle)
            continue;
        // The label's centre depends on the shape and need not be the centre of the box. The
        // rectangle is built around it: centre (50,20) with a 40 by 10 label spans x 30 to 70 and
        // y 15 to 25.
        Point c = flowchart_label_center(source.shape, node.box);
        Rect label{c.x - node.label.width / 2, c.y - node.label.height / 2, node.label.width,
                   node.label.height};
        // The label's corners lie inside the outline (for the slanted shapes too).
        for (Point corner : {Point{label.x, label.y}, Point{label.right(), label.y},
                             Point{label.x, label.bottom()}, Point{label.right(), label.bottom()}})
            EXPECT_TRUE(polygon_contains(node.outline, corner) ||
                        source.shape == NodeShape::TextOnly)
                << source.id << " label corner outside its " << shape_name(source.shape);
    }
    // Starting j at i + 1 tests each pair once and keeps a node from being compared with itself.
    for (std::size_t i = 0; i < nodes.size(); ++i)
        for (std::size_t j = i + 1; j < nodes.size(); ++j)
            EXPECT_FALSE(nodes[i].box.intersects(nodes[j].box))
                << laid->chart.nodes[nodes[i].node].id << " overlaps "
                << laid->chart.nodes[nodes[j].node].id;
}

TEST_P(FlowchartCorpus, ArrowheadsTouchTheirTargets) {
    auto laid = flowchart_of(testing::read_file(GetParam()));
    ASSERT_TRUE(laid);
    for (const PlacedEdge& edge : laid->layout.edges) {
        const FlowEdge& source = laid->chart.edges[edge.edge];
        // Edges without an arrowhead at their end have no tip to measure. The lookup also guards
        // the at() call below, which throws for a target that is not in node_index.
        if (!edge.end_tip || !laid->chart.node_index.contains(source.to))
            continue;
        // The position found in the chart's index is used directly on layout.nodes, so this relies
        // on the layout keeping its nodes in chart order.
        const PlacedNode& target = laid->layout.nodes[laid->chart.node_index.at(source.to)];
        // The tip may miss the outline by less than 1.5 units on either side, since the distance
        // has no sign.
        EXPECT_LT(distance_to_outline(target.outline, *edge.end_tip), 1.5)
            << source.from << "->" << source.to << " ends away from its target";
        // The line stops at the arrow's base, not inside the target.
        EXPECT_FALSE(polygon_contains(target.outline, edge.path.end()))
            << source.from << "->" << source.to;
    }
}

// A label belongs on its edge: the drawn curve passes through the label's background.
TEST_P(FlowchartCorpus, EdgeLabelsSitOnTheirCurve) {
    auto laid = flowchart_of(testing::read_file(GetParam()));
    ASSERT_TRUE(laid);
    for (const PlacedEdge& edge : laid->layout.edges) {
        if (!edge.label_box)
            continue;
        // The points form a chain of cubic curves in which neighbours share an end point, hence
        // the step of 3: seven points are two curves, starting at k = 0 and k = 3. A path of fewer
        // than four points has no curve and so fails the check.
        const auto& p = edge.path.points;
        bool crosses = false;
        for (std::size_t k = 0; k + 3 < p.size() && !crosses; k += 3)
            for (double t = 0; t <= 1 && !crosses; t += 1.0 / 32) {
                // The weights are those of a cubic Bezier curve and add up to 1; at t = 0.5 they
                // are 1/8, 3/8, 3/8 and 1/8. The step of 1/32 is exact in binary, so t reaches
                // exactly 1 and the end point is sampled too.
                double u = 1 - t;
                Point at{u * u * u * p[k].x + 3 * u * u * t * p[k + 1].x +
                             3 * u * t * t * p[k + 2].x + t * t * t * p[k + 3].x,
                         u * u * u * p[k].y + 3 * u * u * t * p[k + 1].y +
                             3 * u * t * t * p[k + 2].y + t * t * t * p[k + 3].y};
                // A plain assignment is enough because both loop conditions stop at the first hit,
                // before a later sample could overwrite it.
                crosses = edge.label_box->contains(at);
            }
        const FlowEdge& source = laid->chart.edges[edge.edge];
        EXPECT_TRUE(crosses) << source.from << "->" << source.to << " passes by its label";
    }
}

// The parameters come from the data folder, so a new flowchart file there is tested without a
// change here. GoogleTest does not accept hyphens in parameter names, so they become underscores;
// two stems that differ in just that way would clash.
INSTANTIATE_TEST_SUITE_P(Corpus, FlowchartCorpus, ::testing::ValuesIn(testing::corpus("flowchart")),
                         [](const auto& info) {
                             std::string name = info.param.stem().string();
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(SequenceLayoutTest, MessagesFitBetweenTheirLifelines) {
    std::string text = testing::read_file(testing::data_dir() / "sequence-actors.mmd");
    Preamble p = read_preamble(text);
    auto parsed = parse_sequence(p.body, p.keyword_offset);
    ASSERT_TRUE(std::holds_alternative<SequenceDiagram>(parsed));
    const auto& diagram = std::get<SequenceDiagram>(parsed);
    auto laid = layout_sequence(diagram, 16);
    ASSERT_TRUE(std::holds_alternative<SequenceLayout>(laid));
    const auto& layout = std::get<SequenceLayout>(laid);
    // Comparing i + 1 with the size avoids size() - 1, which would wrap round for an empty list.
    for (std::size_t i = 0; i + 1 < layout.actors.size(); ++i)
        EXPECT_FALSE(layout.actors[i].top.intersects(layout.actors[i + 1].top));
    for (const PlacedMessage& m : layout.messages) {
        if (m.self)
            continue;
        // The absolute value covers arrows that run right to left: from x = 200 to x = 80 leaves
        // 120 for the text.
        EXPECT_LE(m.text.width, std::abs(m.end.x - m.start.x))
            << diagram.events[m.event].message.text << " is wider than its arrow";
        EXPECT_LT(m.text_center.y + m.text.height / 2, m.start.y) << "text must sit above its line";
    }
    // Self messages count here, unlike in the loop above. The comparison is strict, so two
    // messages may not share a row, and the first must lie below y = 0.
    double previous = 0;
    for (const PlacedMessage& m : layout.messages) {
        EXPECT_GT(m.start.y, previous) << "rows go down the page";
        previous = m.start.y;
    }
}

class RenderedCorpus : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(RenderedCorpus, IsQtSafeSizedAndDrawsInBothThemes) {
    std::string text = testing::read_file(GetParam());
    for (Theme theme : {Theme::Default, Theme::Dark}) {
        Result result = render(text, RenderOptions{theme, default_layout_options()});
        ASSERT_TRUE(result.ok()) << result.error().message;
        const std::string& svg = result.svg();
        // This is a plain substring search over the whole document, so the same characters inside
        // a label would count as well.
        for (const char* forbidden : {"<style", "foreignObject", "<marker", "class=", "url("})
            EXPECT_EQ(svg.find(forbidden), std::string::npos) << forbidden;
        std::smatch m;
        // The size must equal the last two viewBox numbers, so one SVG unit is one pixel. The
        // first two give the origin and may be negative. The captures are compared as text, so 100
        // and 100.0 would not match.
        ASSERT_TRUE(std::regex_search(
            svg, m,
            std::regex(
                R"re(width="([\d.]+)" height="([\d.]+)" viewBox="[-\d.]+ [-\d.]+ ([\d.]+) ([\d.]+)")re")));
        EXPECT_EQ(m[1], m[3]);
        EXPECT_EQ(m[2], m[4]);
        QImage image = rasterise(svg);
        ASSERT_FALSE(image.isNull()) << "Qt SVG rejected the document";
        // Looks at every second pixel in both directions, about a quarter of the image. Each
        // comparison adds 0 or 1, and at least 51 samples must differ from the white that
        // rasterise filled in.
        int drawn = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                drawn += image.pixel(x, y) != QColor(Qt::white).rgb();
        EXPECT_GT(drawn, 50) << "rasterised blank";
        EXPECT_EQ(render(text, RenderOptions{theme, default_layout_options()}).svg(), svg)
            << "output must be deterministic";
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, RenderedCorpus, ::testing::ValuesIn(testing::corpus("")),
                         [](const auto& info) {
                             std::string name = info.param.stem().string();
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Qt SVG must draw the labels with the font they were measured with: a wider fallback font
// would push the text over the node's border.
TEST(SvgFontTest, DrawnTextStaysInsideItsNode) {
    // One node is enough, and it makes nodes[0] below certain to be the one that was drawn.
    const std::string text = "flowchart LR\n  A[Wide label text WWWW mmmm]\n";
    auto laid = flowchart_of(text);
    ASSERT_TRUE(laid);
    Result result = render(text);
    ASSERT_TRUE(result.ok());
    QImage image = rasterise(result.svg());
    ASSERT_FALSE(image.isNull());
    // Text pixels are the dark ones (#333); the fill and border are light or purple.
    int left = image.width(), right = -1;
    // Finds the leftmost and rightmost dark columns. With no dark pixel at all, right stays -1 and
    // left stays at the image width, so the assertion after the loop stops the test before a width
    // is computed.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QColor c = image.pixelColor(x, y);
            // The text colour has 0x33 in each channel, well under 0x70; the blended pixels at the
            // edges of letters count just when they are dark enough.
            if (c.red() < 0x70 && c.green() < 0x70 && c.blue() < 0x70) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    ASSERT_GE(right, left);
    const PlacedNode& node = laid->layout.nodes[0];
    // Both end columns belong to the text, hence the + 1: columns 10 to 109 are 100 pixels.
    double ink = right - left + 1;
    // Pixels and layout units can be compared because the SVG is drawn at its own size. The 6
    // percent leaves room for the blank space at the sides of the outer letters: a measured width
    // of 150 accepts 141 to 159.
    EXPECT_NEAR(ink, node.label.width, node.label.width * 0.06)
        << "drawn and measured widths differ";
}

} // namespace
} // namespace mermaid
