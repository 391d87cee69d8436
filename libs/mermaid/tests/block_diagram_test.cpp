// Block diagrams: blocks, widths, shapes, nesting and links to the model, errors, the grid's
// checked-in dumps and the drawn result.
#include "block_model.h"
#include "source_preamble.h"
#include "test_support.h"

#include <mermaid/mermaid.h>

#include <gtest/gtest.h>

namespace mermaid {
namespace {

// Splits off the preamble first and hands the parser the body with the keyword's offset, so the
// parser and layout tests reach the model without drawing anything. The result is a variant: a
// test that calls std::get<BlockDiagram> without checking it first gets a std::bad_variant_access
// when the text does not parse.
std::variant<BlockDiagram, ParseError> parse(const std::string& text) {
    Preamble p = read_preamble(text);
    return parse_block_diagram(p.body, p.keyword_offset);
}

// Children of each composite with their shape and span, then the links.
std::string summary(const BlockDiagram& d) {
    std::string out;
    // Only composites start a section, in the order of d.blocks. A nested group thus appears
    // twice: as a bare id among its parent's children, then as a section of its own, as in
    // "root(2): g:2 z=rect'z'; g(1): x=rect'x' y=rect'y'; ".
    for (const Block& b : d.blocks) {
        if (!b.composite)
            continue;
        // The root is the composite without an id. Its column count prints as -1 when the text has
        // no columns statement.
        out += (b.id.empty() ? "root" : b.id) + "(" + std::to_string(b.columns) + "):";
        for (std::size_t c : b.children) {
            const Block& child = d.blocks[c];
            out += " ";
            out += child.space ? "space" : child.id;
            // Spaces have no shape or label to show, and a composite's content follows in its own
            // section, so both print without the "=shape'label'" part.
            if (!child.space && !child.composite)
                out += std::string("=") + shape_name(child.shape) + "'" + child.label.text + "'";
            // The direction prints as the enumerator's number, so the expected strings depend on
            // the order of BlockArrow: down is 4, left with right is 5, up with down is 6.
            // Reordering the enum changes these strings.
            if (child.arrow != BlockArrow::None)
                out += "->" + std::to_string(int(child.arrow));
            // A span of 1 is left out, so "a" and "a:1" would read the same here.
            if (child.span > 1)
                out += ":" + std::to_string(child.span);
        }
        out += "; ";
    }
    // Only the end arrow is shown, as ">" or "-". A link with heads at both ends, "e <--> g",
    // therefore reads "e>g", just like a one-way link.
    for (const BlockLink& l : d.links)
        out += d.blocks[l.from].id + (l.arrow_end ? ">" : "-") + d.blocks[l.to].id +
               (l.label.text.empty() ? "" : "'" + l.label.text + "'") + "; ";
    return out;
}

// Each case pairs a text with its whole summary, so an extra block or link fails as surely as a
// missing one. The last case also shows that a link may introduce a block: c is first named in "b
// -- \"feeds\" --> c" and still becomes a child of the root.
TEST(BlockParser, StatementsBecomeTheModel) {
    const std::pair<const char*, const char*> cases[] = {
        {"block-beta\ncolumns 3\na b:2 c", "root(3): a=rect'a' b=rect'b':2 c=rect'c'; "},
        {"block\n  a[\"Label\"] b(round) c((circle)) d{rhombus} e{{hex}}",
         "root(-1): a=rect'Label' b=rounded'round' c=circle'circle' d=rhombus'rhombus' "
         "e=hexagon'hex'; "},
        {"block-beta\nf([stadium]) g[[sub]] h[(db)] i>flag] j(((double)))",
         "root(-1): f=stadium'stadium' g=subroutine'sub' h=cylinder'db' i=asymmetric'flag' "
         "j=double-circle'double'; "},
        {"block-beta\nk[/lean/] l[\\back\\] m[/trap\\] n[\\inv/]",
         "root(-1): k=parallelogram'lean' l=parallelogram-alt'back' m=trapezoid'trap' "
         "n=trapezoid-alt'inv'; "},
        {"block-beta\nspace:2 arrow<[\"go\"]>(down) space",
         "root(-1): space:2 arrow=hexagon'go'->4 space; "},
        // Direction lists: both ends of an axis make a two-headed arrow.
        {"block-beta\nu<[\"a\"]>(left, right) v<[\"b\"]>(up,down) w<[\"c\"]>(x, down)",
         "root(-1): u=hexagon'a'->5 v=hexagon'b'->6 w=hexagon'c'->5; "},
        {"block-beta\ncolumns 2\nblock:g:2\n  columns 1\n  x y\nend\nz",
         "root(2): g:2 z=rect'z'; g(1): x=rect'x' y=rect'y'; "},
        // Comments, on their own line or after a statement.
        {"block-beta\n%% the grid\ncolumns 2 %% two\na b %% more",
         "root(2): a=rect'a' b=rect'b'; "},
        {"block-beta\ne f g\ne -. \"dots\" .-> f\nf == heavy ==> g\ne <--> g",
         "root(-1): e=rect'e' f=rect'f' g=rect'g'; e>f'dots'; f>g'heavy'; e>g; "},
        {"block-beta\na b\na --> b\nb -- \"feeds\" --> c\na --- c",
         "root(-1): a=rect'a' b=rect'b' c=rect'c'; a>b; b>c'feeds'; a-c; "},
    };
    for (const auto& [text, expected] : cases) {
        auto parsed = parse(text);
        // The streamed message is evaluated only when the assertion fails. That is what allows
        // std::get<ParseError> here, which would throw on a parsed diagram.
        ASSERT_TRUE(std::holds_alternative<BlockDiagram>(parsed))
            << text << std::get<ParseError>(parsed).what;
        EXPECT_EQ(summary(std::get<BlockDiagram>(parsed)), expected) << text;
    }
}

TEST(BlockParser, ErrorsNameTheirPosition) {
    struct Case {
        const char* text;
        const char* message;
        int line, column;
    };
    const Case cases[] = {
        {"block-beta\na[\"open", "Parse error on line 2: expected a closing '\"'", 2, 3},
        {"block-beta\na[text", "Parse error on line 2: expected ']' to close the block's text", 2,
         2},
        {"block-beta\nblock:g\na\n", "Parse error on line 4: expected 'end' to close the block 'g'",
         4, 1},
        {"block-beta\nend", "Parse error on line 2: unexpected token 'end', expected a block", 2,
         1},
        {"block-beta\ncolumns many",
         "Parse error on line 2: unexpected token 'many', expected a number of columns", 2, 9},
        {"block-beta\na:0",
         "Parse error on line 2: unexpected token '0', expected a width in columns", 2, 3},
        {"block-beta\na --> ",
         "Parse error on line 2: unexpected end of line, expected a block after "
         "the link",
         2, 6},
        {"block-beta\nx<[\"a\"]>(sideways)",
         "Parse error on line 2: unexpected token 'sideways', expected right, left, up, down, x or "
         "y",
         2, 10},
    };
    for (const Case& c : cases) {
        Result result = render(c.text);
        // These cases go through render(), so they also check that the parser's message and
        // position reach the caller of the public interface unchanged.
        ASSERT_FALSE(result.ok()) << c.text;
        EXPECT_EQ(result.error().message, c.message);
        EXPECT_EQ(result.error().line, c.line) << c.text;
        EXPECT_EQ(result.error().column, c.column) << c.text;
    }
}

TEST(BlockLayout, RowsWrapAtTheColumnCountAndSpansWiden) {
    auto parsed = parse("block-beta\ncolumns 2\na b:2 c");
    const auto& d = std::get<BlockDiagram>(parsed);
    BlockLayout laid = layout_block_diagram(d, 16);
    // The root gets no node of its own, so the nodes are a, b and c in the order they were
    // written, and the indices below rely on that.
    ASSERT_EQ(laid.layout.nodes.size(), 3u);
    const Rect &a = laid.layout.nodes[0].box, &b = laid.layout.nodes[1].box,
               &c = laid.layout.nodes[2].box;
    // b does not fit next to a, so it starts the second row and takes both columns.
    EXPECT_GT(b.y, a.bottom());
    EXPECT_NEAR(b.x, a.x, 0.01);
    // Strictly more than twice a's width, because a block over two columns also covers the gap
    // between them.
    EXPECT_GT(b.width, 2 * a.width);
    EXPECT_GT(c.y, b.bottom());
}

TEST(BlockLayout, CellsStretchBoxesButNotRoundShapesOrArrows) {
    // The wide block sets the cell; the rectangle fills its cell, the others keep their size.
    auto parsed = parse("block-beta\ncolumns 1\nw[\"A rather wide block label\"]\nr[\"r\"]\n"
                        "c((\"c\")) s([\"s\"]) a<[\"a\"]>(right)\n");
    const auto& d = std::get<BlockDiagram>(parsed);
    BlockLayout laid = layout_block_diagram(d, 16);
    ASSERT_EQ(laid.layout.nodes.size(), 5u);
    const Rect& wide = laid.layout.nodes[0].box;
    EXPECT_NEAR(laid.layout.nodes[1].box.width, wide.width, 0.01);
    // Nodes 2 to 4 are the circle, the stadium and the arrow. Node 1, the rectangle, was checked
    // above against the full cell width.
    for (std::size_t i = 2; i < 5; ++i) {
        const Rect& box = laid.layout.nodes[i].box;
        EXPECT_LT(box.width, wide.width / 2) << laid.chart.nodes[i].id;
        // Centred under the wide block.
        EXPECT_NEAR(box.center().x, wide.center().x, 0.01) << laid.chart.nodes[i].id;
    }
    // The drawing is framed by what is drawn, not by the grid's outer padding.
    EXPECT_NEAR(laid.layout.bounds.x, wide.x, 0.01);
    EXPECT_NEAR(laid.layout.bounds.y, wide.y, 0.01);
}

TEST(BlockLayout, WideCompositeSpreadsItsCells) {
    // "g" takes two cells that the wide block sized; its two small children share them.
    auto parsed = parse("block-beta\ncolumns 2\nw[\"A rather wide block label\"] z\n"
                        "block:g:2\n  x y\nend\n");
    const auto& d = std::get<BlockDiagram>(parsed);
    BlockLayout laid = layout_block_diagram(d, 16);
    // A composite is placed as a cluster and not as a node, so g is clusters[0] and its children x
    // and y follow w and z as nodes 2 and 3.
    ASSERT_EQ(laid.layout.clusters.size(), 1u);
    const Rect& g = laid.layout.clusters[0].box;
    const Rect &w = laid.layout.nodes[0].box, &z = laid.layout.nodes[1].box,
               &x = laid.layout.nodes[2].box, &y = laid.layout.nodes[3].box;
    // g must start at the left edge of the first column and end at the right edge of the second. z
    // marks that edge because a rectangle is stretched to its cell.
    EXPECT_NEAR(g.x, w.x, 0.01);
    EXPECT_NEAR(g.right(), z.right(), 0.01);
    EXPECT_NEAR(x.width, y.width, 0.01);
    // A composite keeps 8 units between its frame and its cells, on the left here and on the right
    // below.
    EXPECT_NEAR(x.x - g.x, 8, 0.01);
    EXPECT_NEAR(g.right() - y.right(), 8, 0.01);
}

TEST(BlockSvg, CompositesTakeClassesAndStyles) {
    Result result = render("block-beta\nblock:g\n  a\nend\nblock:h\n  b\nend\n"
                           "classDef warm fill:#f96\nclass g warm\nstyle h stroke:#123456\n");
    ASSERT_TRUE(result.ok()) << result.error().message;
    // The two groups take their colours by different routes: g through classDef and class, h
    // through a style statement of its own. The short form #f96 is written out with each digit
    // doubled, as #ff9966.
    EXPECT_NE(result.svg().find("fill=\"#ff9966\""), std::string::npos);
    EXPECT_NE(result.svg().find("stroke=\"#123456\""), std::string::npos);
}

TEST(BlockLayout, LabelledCompositeIsAtLeastItsLabel) {
    auto parsed = parse("block-beta\nblock:g[\"A long composite label\"]:1\n  c\nend\n");
    ASSERT_TRUE(std::holds_alternative<BlockDiagram>(parsed)) << std::get<ParseError>(parsed).what;
    const auto& d = std::get<BlockDiagram>(parsed);
    BlockLayout laid = layout_block_diagram(d, 16);
    ASSERT_EQ(laid.layout.clusters.size(), 1u);
    const PlacedCluster& g = laid.layout.clusters[0];
    // cluster_block leads from a cluster's position in the layout to its block's index in
    // d.blocks, where the label is kept.
    EXPECT_EQ(d.blocks[laid.cluster_block[0]].label.text, "A long composite label");
    EXPECT_GE(g.box.width, g.title.width);
    // Its only child spreads over it.
    EXPECT_NEAR(laid.layout.nodes[0].box.width, g.box.width - 16, 0.01);
}

// Each parameter is the path of one diagram file, and every TEST_P below runs once for each file.
class BlockCorpus : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(BlockCorpus, LayoutMatchesTheCheckedInDump) {
    auto parsed = parse(testing::read_file(GetParam()));
    ASSERT_TRUE(std::holds_alternative<BlockDiagram>(parsed));
    const auto& d = std::get<BlockDiagram>(parsed);
    // The layout is compared as text, so any moved or resized block that the dump records shows up
    // as a difference from the file stored for this diagram.
    EXPECT_TRUE(testing::matches_layout_file(GetParam(),
                                             dump_block_layout(d, layout_block_diagram(d, 16))));
}

TEST_P(BlockCorpus, BlocksHoldTheirLabelsAndDoNotOverlap) {
    auto parsed = parse(testing::read_file(GetParam()));
    const auto& d = std::get<BlockDiagram>(parsed);
    BlockLayout laid = layout_block_diagram(d, 16);
    for (const PlacedNode& n : laid.layout.nodes) {
        EXPECT_LE(n.label.width, n.box.width) << laid.chart.nodes[n.node].id;
        EXPECT_LE(n.label.height, n.box.height) << laid.chart.nodes[n.node].id;
        // Compares each node with all the others and skips itself by address, which works because
        // both loops hold references into the same vector.
        for (const PlacedNode& m : laid.layout.nodes)
            if (&m != &n) {
                EXPECT_FALSE(n.box.intersects(m.box)) << laid.chart.nodes[n.node].id;
            }
    }
    // Goes from cluster to block to child index, then searches node_block for the node drawn for
    // that child. A child without a node finds no match and is passed over. Only the centre of the
    // child has to lie in the frame.
    for (std::size_t k = 0; k < laid.layout.clusters.size(); ++k)
        for (std::size_t c : d.blocks[laid.cluster_block[k]].children)
            for (std::size_t i = 0; i < laid.node_block.size(); ++i)
                if (laid.node_block[i] == c) {
                    const Rect& inner = laid.layout.nodes[i].box;
                    EXPECT_TRUE(laid.layout.clusters[k].box.contains(inner.center()));
                }
    // Arrowheads touch the target's outline.
    for (const PlacedEdge& e : laid.layout.edges) {
        // A link without an arrowhead at its end has no tip to measure.
        if (!e.end_tip)
            continue;
        const FlowEdge& edge = laid.chart.edges[e.edge];
        auto it = laid.chart.node_index.find(edge.to);
        ASSERT_NE(it, laid.chart.node_index.end());
        const PlacedNode& target = laid.layout.nodes[it->second];
        // Starts above any real distance, so an empty outline would fail the check below instead
        // of passing it.
        double best = 1e9;
        for (std::size_t i = 0; i < target.outline.size(); ++i) {
            // The modulo joins the last point to the first and so closes the outline.
            Point a = target.outline[i], b = target.outline[(i + 1) % target.outline.size()];
            double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
            // t is the place along the side a-b nearest to the tip, clamped so that it cannot run
            // past a corner. With a=(0,0), b=(10,0) and the tip at (4,1), t is 40/100 = 0.4 and
            // the distance is 1, which passes. Two equal points give len2 = 0, and t = 0 then
            // avoids the division and measures to the point itself.
            double t =
                len2 > 0
                    ? std::clamp(((e.end_tip->x - a.x) * dx + (e.end_tip->y - a.y) * dy) / len2,
                                 0.0, 1.0)
                    : 0;
            best = std::min(best,
                            std::hypot(e.end_tip->x - a.x - t * dx, e.end_tip->y - a.y - t * dy));
        }
        EXPECT_LT(best, 1.5) << edge.from << " -> " << edge.to;
    }
}

TEST_P(BlockCorpus, DrawsInBothThemes) {
    std::string text = testing::read_file(GetParam());
    for (Theme theme : {Theme::Default, Theme::Dark}) {
        Result result = render(text, {theme});
        ASSERT_TRUE(result.ok()) << result.error().message;
        // A successful result is not enough: the picture must also have a drawn share above 0.1 in
        // both themes.
        EXPECT_GT(testing::drawn_share(result.svg()), 0.1);
    }
}

// gtest accepts only letters, digits and underscores in the names of generated tests, so the file
// path goes through test_name and is not used as it is.
INSTANTIATE_TEST_SUITE_P(Data, BlockCorpus,
                         ::testing::ValuesIn(testing::corpus_in("charts3", "block")),
                         [](const auto& info) { return testing::test_name(info.param); });

} // namespace
} // namespace mermaid
