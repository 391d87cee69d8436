// The plugins as the Markdown view calls them: matching, diagram and formula elements, the error
// box. Elements need fonts and SVG, so these run with a Qt application on the offscreen platform.

#include "plugins/diagram_raster.h"
#include "plugins/error_box.h"
#include "plugins/math_formula.h"
#include "plugins/mermaid_block.h"
#include "plugins/plugins.h"
#include "plugins/text_hash.h"

#include <ui/theme.h>

#include <QGuiApplication>
#include <QTest>

using namespace orvane;
using namespace orvane::plugins;

namespace {

mdview::ParsedNode code(std::optional<std::string> lang, std::string value = "graph TD; A-->B") {
    return {mdview::NodeKind::CodeBlock, std::move(lang), std::move(value)};
}

// The text goes in twice, as the std::string inside the std::any payload and as the plain text, so
// it is copied, not moved.
mdview::CustomNode node_of(std::string name, std::string text) {
    return {std::move(name), std::make_shared<const std::any>(text), text};
}

const std::string kFlowchart = "flowchart LR\n    A[Start] --> B[End]\n";

} // namespace

// QtTest runs the private slots in the order they are declared, within one process, so state such
// as the diagram cache carries over from one test to the next.
class PluginsTest : public QObject {
    Q_OBJECT

private slots:
    void mermaidMatcherTakesTheLanguageInAnyCase() {
        struct Case {
            std::optional<std::string> lang;
            bool matches;
        };
        const Case cases[] = {
            {"mermaid", true}, {"Mermaid", true},   {"MERMAID", true},     {"mermaidjs", false},
            {"mmd", false},    {"mermaid2", false}, {std::nullopt, false}, {"math", false},
        };
        // Only the whole word counts: "mermaidjs" and "mermaid2" start with the right letters and
        // must still be refused, as must a block with no language.
        for (const auto& c : cases) {
            auto matched = mermaid_block_matcher(code(c.lang));
            QCOMPARE(matched.has_value(), c.matches);
            if (matched) {
                QCOMPARE(matched->name, std::string("mermaid"));
                QCOMPARE(payload_text(*matched), std::optional<std::string>("graph TD; A-->B"));
                QCOMPARE(matched->plain_text, std::string("graph TD; A-->B"));
            }
        }
        // A math fence stays code; only formula nodes become formulas, empty ones too.
        QVERIFY(!math_block_matcher(code("math")));
        QCOMPARE(math_block_matcher({mdview::NodeKind::DisplayMath, {}, ""})->name,
                 std::string("math-block"));
        QCOMPARE(math_inline_matcher({mdview::NodeKind::InlineMath, {}, "x"})->name,
                 std::string("math-inline"));
        QVERIFY(!math_inline_matcher({mdview::NodeKind::DisplayMath, {}, "x"}));
    }

    void attachingNeverChangesASharedRegistry() {
        mdview::ViewConfig first;
        first = with_math_inline_renderer(std::move(first));
        // The registry is reached through a pointer, so this copy can share it with first.
        // Attaching to second then has to build a new registry, or first would gain the block
        // matchers too.
        mdview::ViewConfig second = first;
        second = with_mermaid_renderer({}, std::move(second));
        second = with_math_block_renderer(UiLanguage::English, std::move(second));
        QCOMPARE(first.registry->block_matchers.size(), std::size_t(0));
        QCOMPARE(first.registry->inline_matchers.size(), std::size_t(1));
        QCOMPARE(second.registry->block_matchers.size(), std::size_t(2));
        QVERIFY(second.registry->block_renderers.count("mermaid"));
        QVERIFY(second.registry->block_renderers.count("math-block"));
    }

    void errorBoxHeading() {
        const std::string diagram = "Failed to render the Mermaid diagram";
        // The three bytes are U+FF1A, the full-width colon, in UTF-8. It joins title and message
        // in both languages and is left out when the message is empty.
        QCOMPARE(error_box_heading(diagram, "Parse error on line 2"),
                 diagram + "\xEF\xBC\x9A" + "Parse error on line 2");
        QCOMPARE(error_box_heading("Mermaid 图渲染失败", "M"),
                 std::string("Mermaid 图渲染失败\xEF\xBC\x9AM"));
        QCOMPARE(error_box_heading("Failed to render the formula", ""),
                 std::string("Failed to render the formula"));
        // The source line is there even when empty.
        auto box = render_error_box("Failed to render the formula", "", "");
        // One child is the heading and the other the source, so callers can rely on both
        // positions.
        QCOMPARE(box->children.size(), std::size_t(2));
    }

    void diagramsAreCachedPerTheme() {
        // The count is taken first because the cache outlives a single test. The two calls below
        // must add exactly two entries, so no test declared above this one may already have
        // rendered kFlowchart.
        std::size_t before = diagram_cache_size();
        auto light = render_mermaid_svg(kFlowchart, false);
        auto dark = render_mermaid_svg(kFlowchart, true);
        QCOMPARE(diagram_cache_size(), before + 2);
        auto again = render_mermaid_svg(kFlowchart, false);
        QCOMPARE(diagram_cache_size(), before + 2);
        // std::get throws when the variant holds the other alternative, so a failed render cannot
        // slip through as an image.
        const auto& light_image = std::get<ui::SvgImage>(light);
        QCOMPARE(light_image.identity(), text_hash(kFlowchart));
        // The dark picture's identity is the hash with its top bit flipped, so the two themes of
        // one source always differ: a hash of 1 would become 0x8000000000000001.
        QCOMPARE(std::get<ui::SvgImage>(dark).identity(),
                 text_hash(kFlowchart) ^ (std::uint64_t(1) << 63));
        // A hit shares the bytes instead of copying them.
        QCOMPARE(std::get<ui::SvgImage>(again).shared_bytes(), light_image.shared_bytes());
    }

    void mermaidBlockIsAFigureOnlyWithAViewer() {
        auto node = node_of("mermaid", kFlowchart);
        MermaidRendererState bare;
        // Without open_viewer there is nothing to click, so the block carries neither an id nor a
        // handler.
        auto picture = render_mermaid_block(bare, node);
        QVERIFY(picture->id.empty());
        QVERIFY(!picture->on_click);

        std::string opened;
        MermaidRendererState clickable;
        // The handler writes to opened by reference, so opened is declared before the state and
        // the figure that hold the handler and is destroyed after them.
        clickable.open_viewer = std::make_shared<const std::function<void(const std::string&)>>(
            [&](const std::string& source) { opened = source; });
        auto figure = render_mermaid_block(clickable, node);
        // The id ends in the decimal hash of the source, so it stays the same each time the same
        // diagram is rendered.
        QCOMPARE(figure->id, "mermaid-figure-" + std::to_string(text_hash(kFlowchart)));
        QCOMPARE(figure->cursor, std::optional(Qt::PointingHandCursor));
        QCOMPARE(figure->group, std::string("mermaid-figure"));
        QCOMPARE(figure->overlays.size(), std::size_t(1));
        // The overlay has to name the same group as the figure, since that name is what links the
        // two.
        QCOMPARE(figure->overlays[0].element->shown_while_group, std::string("mermaid-figure"));
        figure->on_click({});
        QCOMPARE(opened, kFlowchart);
    }

    void failingDiagramShowsTheErrorBoxInTheLanguage() {
        for (auto [language, title] :
             {std::pair(UiLanguage::English, "Failed to render the Mermaid diagram"),
              std::pair(UiLanguage::Chinese, "Mermaid 图渲染失败")}) {
            MermaidRendererState state;
            state.language = language;
            auto box = render_mermaid_block(state, node_of("mermaid", "notADiagram\n"));
            QCOMPARE(box->children.size(), std::size_t(2));
            // rfind with position 0 tests for a prefix. Only the title and colon are compared,
            // because the message after them comes from the diagram renderer.
            QVERIFY(box->children[0]->text.rfind(std::string(title) + "\xEF\xBC\x9A", 0) == 0);
            QCOMPARE(box->children[1]->text, std::string("notADiagram\n"));
        }
    }

    void formulasFollowTheTextSize() {
        auto block = render_math_block(UiLanguage::English, node_of("math-block", "x^2"), 16.0f);
        QCOMPARE(block->children.size(), std::size_t(1));
        // A block formula is set at 1.2 times the text size, in display style: 16 * 1.2 = 19.2.
        // The two must be kept in step if the factor changes.
        auto display = render_math_svg("x^2", 19.2f, true);
        QVERIFY(display);
        // A missing width turns into 0 and fails the comparison.
        QCOMPARE(block->children[0]->width.value_or(0), display->width);

        auto small = render_math_svg("\\frac{a}{b}", 12.0f, false);
        auto large = render_math_svg("\\frac{a}{b}", 18.0f, false);
        QVERIFY(small && large);
        // Going from 12 to 18 is a factor of 1.5, and width, height and depth must all grow by it.
        // The tolerance leaves room for float rounding.
        QVERIFY(qAbs(large->width - small->width * 1.5f) < 0.01f);
        QVERIFY(qAbs(large->height - small->height * 1.5f) < 0.01f);
        QVERIFY(qAbs(large->depth - small->depth * 1.5f) < 0.01f);

        auto inline_formula = render_math_inline(node_of("math-inline", "a+b"), 16.0f);
        QVERIFY(inline_formula);
        // Inline formulas use the text size as it is, 16 and not 19.2, and are not in display
        // style.
        QCOMPARE(inline_formula->depth, render_math_svg("a+b", 16.0f, false)->depth);
    }

    void formulasThatCannotBeTypesetAreDeclinedOrBoxed() {
        // The open brace makes the formula invalid. An inline formula is then declined with an
        // empty result, while the block form below shows an error box.
        QVERIFY(!render_math_inline(node_of("math-inline", "\\frac{"), 16.0f));
        // The payload holds an int, not a string. The node is declined although its plain text is
        // usable, so the plain text is no fallback for the payload.
        mdview::CustomNode no_text{"math-inline", std::make_shared<const std::any>(42), "x"};
        QVERIFY(!render_math_inline(no_text, 16.0f));
        for (auto [language, title] :
             {std::pair(UiLanguage::English, "Failed to render the formula"),
              std::pair(UiLanguage::Chinese, "公式渲染失败")}) {
            auto box = render_math_block(language, node_of("math-block", "\\frac{"), 16.0f);
            // The heading is the bare title, with no colon or message, unlike the one for a failed
            // diagram.
            QCOMPARE(box->children[0]->text, std::string(title));
            QCOMPARE(box->children[1]->text, std::string("\\frac{"));
        }
    }

    void rastersOfADiagram() {
        auto raster = rasterize_diagram(kFlowchart, false);
        QVERIFY(raster);
        // The image has two pixels for each unit of display size, so an image 800 pixels wide is
        // shown 400 wide.
        QCOMPARE(raster->width, float(raster->image->width()) * 0.5f);
        QCOMPARE(raster->height, float(raster->image->height()) * 0.5f);
        auto wide = rasterize_diagram_at_width(kFlowchart, false, 1200);
        QVERIFY(wide);
        QCOMPARE(wide->width(), 1200);
        // A width of 0 is raised to 1, so the result is still an image.
        QCOMPARE(rasterize_diagram_at_width(kFlowchart, false, 0)->width(), 1);
        // Equal input gives a new identity on each call, so identity cannot be used to recognise
        // the same diagram among rasters.
        QVERIFY(rasterize_diagram(kFlowchart, false)->image->identity() !=
                raster->image->identity());
        QVERIFY(!rasterize_diagram("notADiagram\n", false));
        QVERIFY(!rasterize_diagram_at_width("notADiagram\n", false, 100));
    }
};

// Supplies main, which creates the Qt application before the tests run. The .moc include below it
// is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(PluginsTest)
#include "plugins_test.moc"
