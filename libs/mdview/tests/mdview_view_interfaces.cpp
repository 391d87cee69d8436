// The view's interfaces as the program uses them: snapshots, mapping, hit test, highlights,
// scroll requests, selection, links, the code-block element and plugins.

#include <mdview/markdown_view.h>
#include <ui/element.h>
#include <ui/theme.h>

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <string>

using namespace mdview;

namespace {

// With a text size of 1 rem the inline plugin test reads a font size of 16 pixels, so one rem is
// 16 pixels here and the pixel figures in the tests below rest on that.
ViewConfig reader_config() {
    ViewConfig config;
    config.text_size_rem = 1.0f;
    config.padding_rem = {1.5f, 2.0f, 3.0f, 2.0f};
    return config;
}

// A view laid out and painted once at a fixed size.
std::unique_ptr<MarkdownView> painted_view(const std::string& text,
                                           ViewConfig config = reader_config(),
                                           QSize size = QSize(800, 600)) {
    // The grab renders the widget into a pixmap without a window on screen. That forces the first
    // layout, and range_rect and source_offset_at give nothing before it. Tests that send mouse or
    // key input call show() themselves afterwards.
    auto view = std::make_unique<MarkdownView>(text);
    view->configure(std::move(config));
    view->resize(size);
    view->grab();
    return view;
}

// Offsets are bytes in the shown text, where markup is gone, and not in the source. The first
// match at or after from wins, so a needle has to be distinctive: "paragraph here" picks one spot
// where "paragraph" alone might not. A missing needle gives a default range, which callers can
// detect with empty().
ShownRange find_shown(const MarkdownView& view, std::string_view needle, std::size_t from = 0) {
    const auto shown = view.snapshot().shown_text();
    const std::size_t at = shown.find(needle, from);
    if (at == std::string_view::npos)
        return {};
    return {at, at + needle.size()};
}

QPoint centre_of(const MarkdownView& view, ShownRange range) {
    // The caret rectangle of the range's start, moved half a character inwards.
    const auto rect = view.range_rect(range);
    // A range with no laid-out rectangle gives a point outside the widget, so a check such as
    // rect().contains(point) fails instead of clicking somewhere plausible.
    if (!rect)
        return {-1, -1};
    // The three pixels put the point inside the first character. Exactly on its left edge a hit
    // could count for the character before it.
    return QPoint(int(rect->left() + 3), int(rect->center().y()));
}

std::string long_document(int paragraphs) {
    std::string text;
    for (int i = 0; i < paragraphs; ++i) {
        // A heading goes before each tenth paragraph and carries the same number, so "Section
        // 1500" exists in a document of 2000 paragraphs while "Section 1501" would not be found.
        if (i % 10 == 0)
            text += "## Section " + std::to_string(i) + "\n\n";
        text +=
            "Paragraph " + std::to_string(i) +
            " with enough words to wrap over a line or two of the column at the usual size.\n\n";
    }
    return text;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is not a test itself: it fills the table of rows for the slot of the same name without the
// suffix, which then runs once for each row.
class ViewInterfaces : public QObject {
    Q_OBJECT
private slots:
    void snapshot_identity_changes_with_the_shown_document();
    void mapping_and_hit_test_round_trip_data();
    void mapping_and_hit_test_round_trip();
    void hit_test_is_empty_before_the_first_layout();
    void highlights_are_validated_and_notify();
    void scroll_requests_place_the_range_and_notify_data();
    void scroll_requests_place_the_range_and_notify();
    void scroll_request_outside_the_text_is_an_error();
    void zoom_keeps_the_content_under_the_top();
    void selection_copies_the_shown_text();
    void link_click_reports_target_and_buttons();
    void code_block_element_is_built_for_each_code_block();
    void block_plugin_replaces_the_block_and_receives_clicks();
    void inline_plugin_handles_or_declines();
    void registry_is_copied_before_a_change();
    void wide_code_scrolls_sideways_on_its_own();
    void wide_table_has_one_sideways_bar_under_its_last_row();
    void pathological_documents_paint();
};

void ViewInterfaces::snapshot_identity_changes_with_the_shown_document() {
    MarkdownView view("# Title\n\nBody");
    const Snapshot first = view.snapshot();
    QCOMPARE(first.source(), std::string_view("# Title\n\nBody"));
    // The shown text drops the heading mark and joins blocks with a single line break, whatever
    // blank lines the source has. The expected strings in the other tests follow the same rule.
    QCOMPARE(first.shown_text(), std::string_view("Title\nBody"));

    view.set_text("# Title\n\nBody");
    // Setting equal text counts as no change, so anything keyed on the snapshot's id stays valid.
    QVERIFY(view.snapshot().id() == first.id());

    view.set_text("# Title\n\nOther");
    const Snapshot second = view.snapshot();
    QVERIFY(!(second.id() == first.id()));
    QCOMPARE(second.shown_text(), std::string_view("Title\nOther"));
    // The earlier snapshot still shows what it was taken of.
    QCOMPARE(first.shown_text(), std::string_view("Title\nBody"));

    MarkdownView other("# Title\n\nOther");
    // Both views show the same text at this point, yet their ids differ. An id therefore cannot be
    // used to compare content between two views.
    QVERIFY(!(other.snapshot().id() == second.id()));

    // The spy is connected after the last set_text and still receives its signal, because the
    // notification is delivered later from the event loop and not inside the call.
    QSignalSpy changed(&view, &MarkdownView::changed);
    QVERIFY(changed.wait(1000)); // the notification of the last change
    changed.clear();
    view.set_text("# Title\n\nOther");
    // Absence can only be shown by waiting a while: 50 ms without a signal stands for no
    // notification, against up to 1000 ms allowed where one is expected.
    QVERIFY(!changed.wait(50));
    view.set_text("changed again");
    QVERIFY(changed.wait(1000));
}

void ViewInterfaces::mapping_and_hit_test_round_trip_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("word");
    // Here the word starts at source byte 20: 11 for the first line, 2 line breaks, 6 for "Hello "
    // and 1 for the asterisk. In the shown text it starts at 18, since one line break and the
    // asterisk are gone, so a mapping that returned source offsets unchanged would fail.
    QTest::newRow("paragraph") << "Intro line.\n\nHello *brave* world"
                               << "brave";
    QTest::newRow("heading") << "# Big title\n\ntext"
                             << "title";
    QTest::newRow("nested list") << "- one\n  - two\n    - three\n"
                                 << "three";
    QTest::newRow("quote") << "> quoted words here\n"
                           << "words";
    QTest::newRow("table cell") << "| a | b |\n|---|---|\n| left | right |\n"
                                << "right";
    QTest::newRow("code line") << "```\nfirst\nsecond line\n```\n"
                               << "second";
    // Offsets count UTF-8 bytes, not characters. The four Chinese characters take three bytes
    // each, so with the space "mixed" starts at byte 13, where counting characters would give 5.
    QTest::newRow("cjk") << "中文混排 mixed 文字\n"
                         << "mixed";
}

void ViewInterfaces::mapping_and_hit_test_round_trip() {
    QFETCH(QString, source);
    QFETCH(QString, word);
    const std::string text = source.toStdString();
    const std::string needle = word.toStdString();
    auto view = painted_view(text);

    const std::size_t source_at = text.find(needle);
    // The trip goes from source bytes to a shown range, from there to a pixel, and from the pixel
    // back to a source byte. A fault in any of the three steps shows up as a wrong word or a hit
    // outside it.
    const auto shown = view->map_source_range(source_at, source_at + needle.size());
    QVERIFY(shown.has_value());
    QCOMPARE(view->snapshot().shown_text().substr(shown->start, shown->end - shown->start),
             std::string_view(needle));

    const QPoint point = centre_of(*view, *shown);
    QVERIFY(view->rect().contains(point));
    const auto hit = view->source_offset_at(point);
    QVERIFY(hit.has_value());
    // The hit may be any byte of the word, as the point is only known to lie near its start. The
    // range is half open: the byte just after the word already counts as a miss.
    QVERIFY2(*hit >= source_at && *hit < source_at + needle.size(),
             qPrintable(QString("hit %1, word at %2").arg(*hit).arg(source_at)));

    // An empty source range has nothing to map, and a range reaching one byte past the end is
    // refused rather than shortened to fit.
    QVERIFY(!view->map_source_range(4, 4).has_value());
    QVERIFY(!view->map_source_range(0, text.size() + 1).has_value());
}

void ViewInterfaces::hit_test_is_empty_before_the_first_layout() {
    MarkdownView view("Some text");
    view.configure(reader_config());
    view.resize(400, 300);
    // Configuring and resizing alone do not lay anything out. Until the first paint both the hit
    // test and bounds() report nothing, and callers have to cope with that.
    QVERIFY(!view.source_offset_at(QPoint(100, 40)).has_value());
    QVERIFY(view.bounds().isEmpty());
    view.grab();
    QVERIFY(view.source_offset_at(QPoint(100, 40)).has_value());
    QCOMPARE(view.bounds(), QRect(0, 0, 400, 300));
    // The view is 400 pixels wide, so x = 500 lies outside it. Such a point gives no offset
    // instead of the nearest text.
    QVERIFY(!view.source_offset_at(QPoint(500, 40)).has_value());
}

void ViewInterfaces::highlights_are_validated_and_notify() {
    auto view = painted_view(long_document(1000));
    QSignalSpy changed(view.get(), &MarkdownView::changed);
    // The notification for the document itself is still pending after painting. It has to be
    // consumed first, or it would be mistaken for one caused by the highlights.
    QVERIFY(changed.wait(1000)); // the new document
    changed.clear();

    const std::uint64_t size = view->snapshot().shown_text().size();
    // The first range starts at the very end of the text and reaches one byte beyond it; the
    // second one is reversed. Both are refused with an error, and a refused call must not announce
    // a change either.
    QVERIFY(!view->set_highlights({{{size, size + 1}, Qt::yellow}}).ok());
    QVERIFY(!view->set_highlights({{{5, 2}, Qt::yellow}}).ok());
    QVERIFY(!changed.wait(50));

    // Many highlights, given out of order, are stored and painted.
    std::vector<Highlight> many;
    // Writing the bound as at + 4 < size keeps at + 3 inside the text and avoids subtracting from
    // an unsigned size. A paragraph has about 91 bytes, so 1000 of them give over 90,000 bytes
    // and, at one highlight per 7 bytes, some 13,000 highlights.
    for (std::uint64_t at = 0; at + 4 < size; at += 7)
        many.push_back({{at, at + 3}, Qt::yellow});
    // Reversing gives strictly descending starts, so the view cannot rely on callers to sort.
    std::reverse(many.begin(), many.end());
    QVERIFY(many.size() > 10000);
    QVERIFY(view->set_highlights(std::move(many)).ok());
    QVERIFY(changed.wait(1000));
    view->grab();

    // An empty list is valid input: it removes the highlights and notifies like any other change.
    QVERIFY(view->set_highlights({}).ok());
    QVERIFY(changed.wait(1000));
}

void ViewInterfaces::scroll_requests_place_the_range_and_notify_data() {
    QTest::addColumn<int>("anchor");
    QTest::addColumn<double>("expected_top");
    // The Top anchor leaves a gap of 8 pixels above the range. Third depends on the height: the
    // view is 600 pixels high, so the range belongs at 600 / 3 = 200.
    QTest::newRow("heading near the top") << int(ScrollAnchor::Top) << 8.0;
    QTest::newRow("match at a third") << int(ScrollAnchor::Third) << 200.0;
}

void ViewInterfaces::scroll_requests_place_the_range_and_notify() {
    QFETCH(int, anchor);
    QFETCH(double, expected_top);
    auto view = painted_view(long_document(2000));
    QSignalSpy changed(view.get(), &MarkdownView::changed);
    QVERIFY(changed.wait(1000));
    changed.clear();

    const ShownRange target = find_shown(*view, "Section 1500");
    QVERIFY(!target.empty());
    // The call checks the range and records the request; no scrolling happens inside it. The
    // target is far below the part laid out so far, which is why it has no rectangle until the
    // next grab.
    QVERIFY(view->scroll_to(target, ScrollAnchor(anchor)).ok());
    QVERIFY(!view->range_rect(target).has_value()); // carried out at the next layout
    view->grab();
    const auto rect = view->range_rect(target);
    QVERIFY(rect.has_value());
    // Two pixels of slack allow for rounding in the layout. The position itself must be right
    // after a single paint, although the blocks above the target had not been measured before.
    QVERIFY2(std::abs(rect->top() - expected_top) < 2.0, qPrintable(QString::number(rect->top())));
    QVERIFY(changed.wait(1000));

    // Painting again does not move it: blocks measured above were anchored.
    view->grab();
    QVERIFY(std::abs(view->range_rect(target)->top() - rect->top()) < 0.5);

    // Back to the top.
    QVERIFY(view->scroll_to({0, 0}, ScrollAnchor::Top).ok());
    view->grab();
    QCOMPARE(view->scroll_position(), 0.0);
}

void ViewInterfaces::scroll_request_outside_the_text_is_an_error() {
    MarkdownView view("short");
    // The text has five bytes. One request runs past its end and the other is reversed; each fails
    // at the call itself, before any layout is needed.
    QVERIFY(!view.scroll_to({0, 100}, ScrollAnchor::Top).ok());
    QVERIFY(!view.scroll_to({3, 2}, ScrollAnchor::Top).ok());
    QVERIFY(!view.scroll_to({0, 100}, ScrollAnchor::Top).error().empty());
}

void ViewInterfaces::zoom_keeps_the_content_under_the_top() {
    auto view = painted_view(long_document(2000));
    // About 900 paragraphs lie above the target. If zooming kept the scroll offset in pixels,
    // their added height would push the target far out of view.
    const ShownRange target = find_shown(*view, "Paragraph 900 ");
    QVERIFY(view->scroll_to(target, ScrollAnchor::Top).ok());
    view->grab();
    ViewConfig bigger = reader_config();
    // The text grows from 16 to 24 pixels. Lines then wrap differently, so the position is checked
    // against a band from -40 to 60 pixels and not against the 8 pixels of the Top anchor.
    bigger.text_size_rem = 1.5f;
    view->configure(bigger);
    view->grab();
    const auto rect = view->range_rect(target);
    QVERIFY(rect.has_value());
    QVERIFY2(rect->top() > -40 && rect->top() < 60, qPrintable(QString::number(rect->top())));
}

void ViewInterfaces::selection_copies_the_shown_text() {
    auto view = painted_view("First *para* graph.\n\nSecond paragraph here.");
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));

    view->select_all();
    QCOMPARE(view->selected_text(), std::string("First para graph.\nSecond paragraph here."));
    // The copied text is the shown text, so the asterisks around "para" do not reach the
    // clipboard.
    QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(),
             QString("First para graph.\nSecond paragraph here."));

    // The needle is two words long, but the point lies at the start of the range, so the double
    // click lands in "paragraph" and selects that word alone.
    const QPoint word = centre_of(*view, find_shown(*view, "paragraph here"));
    QTest::mouseDClick(view.get(), Qt::LeftButton, {}, word);
    QCOMPARE(view->selected_text(), std::string("paragraph"));

    // Triple click: the whole paragraph.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, word);
    QCOMPARE(view->selected_text(), std::string("Second paragraph here."));

    // Drag from "para" in the first paragraph to "here", and Shift+click to extend.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const QPoint from = centre_of(*view, find_shown(*view, "para graph"));
    const QPoint to = centre_of(*view, find_shown(*view, "here"));
    // centre_of moved the point three pixels to the right; taking them off again puts the press on
    // the caret position before "p" and the release before "h". The selection therefore ends with
    // the space in front of "here".
    QTest::mousePress(view.get(), Qt::LeftButton, {}, from - QPoint(3, 0));
    QTest::mouseMove(view.get(), to - QPoint(3, 0));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, to - QPoint(3, 0));
    QCOMPARE(view->selected_text(), std::string("para graph.\nSecond paragraph "));
    // The first full stop in the shown text is the one after "graph". Shift+click keeps the start
    // of the drag and moves the other end back there, so the selection shrinks from two paragraphs
    // to "para graph", without the stop.
    const auto end = view->range_rect(find_shown(*view, "."));
    QVERIFY(end.has_value());
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::ShiftModifier,
                      QPoint(int(end->left()), int(end->center().y())));
    QCOMPARE(view->selected_text(), std::string("para graph"));

    view->clear_selection();
    QVERIFY(view->selected_text().empty());
}

void ViewInterfaces::link_click_reports_target_and_buttons() {
    // The callback writes into this vector by reference, so it is declared before the view and
    // outlives it.
    std::vector<std::pair<std::string, LinkClick>> clicks;
    ViewConfig config = reader_config();
    config.on_link = [&](const std::string& target, LinkClick click) {
        clicks.emplace_back(target, click);
    };
    auto view = painted_view("See [the docs](docs/a%20b.md \"Title\") now.", config);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    const QPoint on_link = centre_of(*view, find_shown(*view, "docs"));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, on_link);
    QTest::mouseClick(view.get(), Qt::RightButton, {}, on_link);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre_of(*view, find_shown(*view, "now")));
    // Three clicks give two reports: the right button counts as well as the left, and the click on
    // the plain word "now" reports nothing.
    QCOMPARE(clicks.size(), std::size_t(2));
    // The target arrives as written in the source. The %20 is not decoded and the quoted title is
    // not part of it, so decoding is up to the program.
    QCOMPARE(clicks[0].first, std::string("docs/a%20b.md"));
    QVERIFY(clicks[0].second.from_mouse);
    QCOMPARE(int(clicks[0].second.pressed), int(PointerButton::Left));
    QCOMPARE(int(clicks[0].second.released), int(PointerButton::Left));
    QCOMPARE(int(clicks[1].second.pressed), int(PointerButton::Right));
    QCOMPARE(int(clicks[1].second.released), int(PointerButton::Right));
}

void ViewInterfaces::code_block_element_is_built_for_each_code_block() {
    std::vector<CodeBlockInfo> built;
    ViewConfig config = reader_config();
    // The builder runs during layout, once for each code block, fenced or indented. Recording
    // every call makes a needless rebuild visible as a longer list.
    config.code_block_element = [&](const CodeBlockInfo& info) {
        built.push_back(info);
        return ui::copy_button_element(info.code, "copy-code");
    };
    auto view = painted_view("```cpp extra words\nint a;\n```\n\ntext\n\n    indented\n", config);
    QCOMPARE(built.size(), std::size_t(2));
    QCOMPARE(built[0].code, std::string("int a;"));
    // The language is the first word after the fence; "extra words" is dropped. An indented block
    // has no place for a language, so there it is absent and not an empty string. The code comes
    // without its last line break.
    QCOMPARE(built[0].lang.value_or(""), std::string("cpp"));
    QCOMPARE(built[1].code, std::string("indented"));
    QVERIFY(!built[1].lang.has_value());

    // A new frame's configuration with the same builder does not rebuild the elements.
    view->configure(config);
    view->grab();
    QCOMPARE(built.size(), std::size_t(2));
}

void ViewInterfaces::block_plugin_replaces_the_block_and_receives_clicks() {
    std::vector<ParsedNode> offered;
    int clicks = 0;
    // Each call builds a new registry with new function objects, but all of them refer to the same
    // list and counter, so results from several configurations add up in one place.
    auto make_config = [&] {
        ViewConfig config = reader_config();
        PluginRegistry& registry = config.mutable_registry();
        registry.block_matchers.push_back([&](const ParsedNode& node) -> std::optional<CustomNode> {
            offered.push_back(node);
            // Returning nothing leaves the block to the normal rendering. A block without a
            // language is declined here too, because an empty optional compares unequal to "demo".
            if (node.kind != NodeKind::CodeBlock || node.lang != "demo")
                return std::nullopt;
            // The name selects the renderer in block_renderers. The value travels twice: once as
            // the payload, which payload_string reads back in the renderer, and once as plain
            // text, through which the block can still be found in the shown text.
            return CustomNode{"demo", std::make_shared<const std::any>(node.value), node.value};
        });
        registry.block_renderers["demo"] = [&](const CustomNode& node,
                                               const BlockRenderContext& context) {
            auto box = ui::make_box();
            box->height = 120;
            box->background = QColor(Qt::red);
            box->cursor = Qt::PointingHandCursor;
            box->on_click = [&](const ui::ClickEvent&) { ++clicks; };
            const std::string* payload = payload_string(node);
            box->tooltip = payload ? *payload : std::string();
            box->width = context.available_width_px / 2;
            return box;
        };
        return config;
    };
    auto view = painted_view("```demo\ngraph\n```\n\n```other\nx\n```\n\n$$\nE=mc^2\n$$\n\nafter",
                             make_config());
    // Both code blocks and the display formula are offered in document order, including those the
    // matcher declines. The closing paragraph is not offered.
    QCOMPARE(offered.size(), std::size_t(3));
    QCOMPARE(int(offered[0].kind), int(NodeKind::CodeBlock));
    QCOMPARE(offered[0].value, std::string("graph"));
    QCOMPARE(int(offered[2].kind), int(NodeKind::DisplayMath));
    QVERIFY(!offered[2].lang.has_value());

    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    const auto block = view->range_rect(find_shown(*view, "graph"));
    QVERIFY(block.has_value());
    // For a replaced block the rectangle of its text is that of the whole element. The limit is
    // 119 and not 120 to leave room for rounding.
    QVERIFY(block->height() >= 119);
    QTest::mouseClick(view.get(), Qt::LeftButton, {},
                      QPoint(int(block->left() + 20), int(block->top() + 60)));
    QCOMPARE(clicks, 1);

    // A new registry every frame (as the program builds it) renders again but matches once.
    offered.clear();
    view->configure(make_config());
    view->grab();
    // The answers of the matchers are kept as long as the document is unchanged. A matcher whose
    // answer depended on anything but the node would thus keep its old result.
    QVERIFY(offered.empty());
}

void ViewInterfaces::inline_plugin_handles_or_declines() {
    std::vector<float> sizes;
    int clicks = 0;
    ViewConfig config = reader_config();
    PluginRegistry& registry = config.mutable_registry();
    registry.inline_matchers.push_back([](const ParsedNode& node) -> std::optional<CustomNode> {
        if (node.kind != NodeKind::InlineMath)
            return std::nullopt;
        return CustomNode{"math", std::make_shared<const std::any>(node.value), node.value};
    });
    registry.inline_renderers["math"] =
        [&](const CustomNode& node, const InlineContext& context) -> std::optional<InlineElement> {
        // The size is recorded before the renderer decides, so the declined formula counts as well
        // and two entries are expected for the two formulas.
        sizes.push_back(context.font_size_px);
        if (node.plain_text == "bad")
            return std::nullopt;
        auto box = ui::make_box();
        box->width = 40;
        box->height = 30;
        box->on_click = [&](const ui::ClickEvent&) { ++clicks; };
        return InlineElement{box, 8};
    };
    auto view = painted_view("Sum $x+y$ here and $bad$ there.", config);
    QCOMPARE(sizes.size(), std::size_t(2));
    QCOMPARE(sizes[0], 16.0f);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));

    const auto formula = view->range_rect(find_shown(*view, "x+y"));
    QVERIFY(formula.has_value());
    QTest::mouseClick(view.get(), Qt::LeftButton, {},
                      QPoint(int(formula->left() + 20), int(formula->center().y())));
    QCOMPARE(clicks, 1);

    // The declined formula is shown as its text: a double click selects it as a word.
    const QPoint declined = centre_of(*view, find_shown(*view, "bad"));
    QTest::mouseDClick(view.get(), Qt::LeftButton, {}, declined);
    QCOMPARE(view->selected_text(), std::string("bad"));
}

void ViewInterfaces::registry_is_copied_before_a_change() {
    ViewConfig first;
    first.mutable_registry().block_renderers["a"] = {};
    // After this copy both configurations share one registry. The next mutable_registry() call has
    // to give second its own copy first; otherwise "b" would show up in first too, and its count
    // would be 2 instead of 1.
    ViewConfig second = first;
    second.mutable_registry().block_renderers["b"] = {};
    QCOMPARE(first.registry->block_renderers.size(), std::size_t(1));
    QCOMPARE(second.registry->block_renderers.size(), std::size_t(2));
    // Unshared, it is changed in place.
    PluginRegistry* before = second.registry.get();
    // Nothing but second refers to its registry now, so adding "c" must keep the same pointer. A
    // copy on every change would make the address differ.
    first = ViewConfig();
    second.mutable_registry().block_renderers["c"] = {};
    QCOMPARE(second.registry.get(), before);
}

void ViewInterfaces::wide_code_scrolls_sideways_on_its_own() {
    // The line has 403 characters with END, far more than fit into 600 pixels. The marker at its
    // end tells how far the block has moved.
    const std::string line(400, 'x');
    auto view =
        painted_view("text above\n\n```\n" + line + "END\n```\n", reader_config(), QSize(600, 400));
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    const ShownRange end = find_shown(*view, "END");
    const ShownRange above = find_shown(*view, "above");
    const double end_x = view->range_rect(end)->left();
    const double above_x = view->range_rect(above)->left();
    QVERIFY(end_x > 600);

    const QPointF over_code =
        QPointF(view->range_rect(find_shown(*view, "xxx"))->topLeft()) + QPointF(10, 4);
    // The angle delta of -1200 is ten wheel notches of 120 each, on the horizontal axis only. The
    // event carries a position over the code, as the block under the pointer is the one that
    // scrolls.
    QWheelEvent wheel(over_code, view->mapToGlobal(over_code), QPoint(), QPoint(-1200, 0),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.get(), &wheel);
    view->grab();
    const double scrolled_x = view->range_rect(end)->left();
    QVERIFY2(scrolled_x < end_x - 100, qPrintable(QString::number(scrolled_x)));
    QCOMPARE(view->range_rect(above)->left(), above_x); // the rest of the page stays
    QCOMPARE(view->scroll_position(), 0.0);

    // Dragging the block's own bar all the way to the right shows the end of the line.
    const auto caret = view->range_rect(find_shown(*view, "xxx"));
    // The bar lies below the last code line. Its height is taken from the text because scrolling
    // sideways does not change the vertical position.
    const int bar_y = int(caret->bottom() + 18);
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(60, bar_y));
    // The pointer travels 530 pixels, almost the width of the view, so the bar reaches its end
    // wherever the wheel had left it. END must then lie between 0 and 600.
    QTest::mouseMove(view.get(), QPoint(590, bar_y));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(590, bar_y));
    view->grab();
    const double dragged_x = view->range_rect(end)->left();
    QVERIFY2(dragged_x > 0 && dragged_x < 600, qPrintable(QString::number(dragged_x)));
}

void ViewInterfaces::wide_table_has_one_sideways_bar_under_its_last_row() {
    std::string head = "|", rule = "|", first = "|", last = "|";
    for (int i = 0; i < 30; ++i) {
        head += " heading " + std::to_string(i) + " |";
        rule += "---|";
        first += " first " + std::to_string(i) + " |";
        last += " last " + std::to_string(i) + " |";
    }
    auto view = painted_view(head + "\n" + rule + "\n" + first + "\n" + last + "\n",
                             reader_config(), QSize(600, 400));
    // The number 0 makes the needle unique: "first 10" and "first 20" do not contain "first 0".
    // Both cells are in the first column, so they are visible before any scrolling.
    const ShownRange first_cell = find_shown(*view, "first 0");
    const ShownRange last_cell = find_shown(*view, "last 0");
    const double first_x = view->range_rect(first_cell)->left();

    // A drag along the bottom of an upper row selects text; the table stays where it is.
    const auto upper = view->range_rect(first_cell);
    // Three pixels below the text is the same distance as used for the bar under the last row
    // further down. Here it must select text, so an upper row has no bar of its own.
    const int upper_bottom = int(upper->bottom() + 3);
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(60, upper_bottom));
    QTest::mouseMove(view.get(), QPoint(400, upper_bottom));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(400, upper_bottom));
    view->grab();
    QVERIFY(view->selection().has_value());
    QCOMPARE(view->range_rect(first_cell)->left(), first_x);

    // The bar under the last row drags the whole table sideways.
    const int bar_y = int(view->range_rect(last_cell)->bottom() + 3);
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(60, bar_y));
    QTest::mouseMove(view.get(), QPoint(400, bar_y));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(400, bar_y));
    view->grab();
    // A cell of the first row is measured although the bar under the last row was dragged, which
    // shows that the rows move together.
    QVERIFY(view->range_rect(first_cell)->left() < first_x - 100);
}

void ViewInterfaces::pathological_documents_paint() {
    // Each document strains one thing: 10,000 nested quotes, 2000 list levels with almost four
    // million bytes of indentation, 1000 table columns, one word of a mebibyte, and bytes that are
    // not valid UTF-8. The last string is given its length because it holds a zero byte; built
    // from the pointer alone it would end after two bytes.
    const std::vector<std::string> documents = {
        std::string(10000, '>') + " deep\n",
        [] {
            std::string s;
            for (int i = 0; i < 2000; ++i)
                s += std::string(std::size_t(i) * 2, ' ') + "- item\n";
            return s;
        }(),
        [] {
            std::string head = "|", rule = "|", row = "|";
            for (int i = 0; i < 1000; ++i) {
                head += " h |";
                rule += "---|";
                row += " c |";
            }
            return head + "\n" + rule + "\n" + row + "\n";
        }(),
        std::string(1 << 20, 'w'),
        std::string("\xff\xfe\x00\x80 bytes \xc3", 13),
    };
    for (const std::string& text : documents) {
        auto view = painted_view(text);
        QVERIFY(view->source_offset_at(QPoint(200, 100)).has_value() || text.empty());
        // The first paint covers the start of the document. A key press, a second paint and a jump
        // back to the start then put the same view through further layouts.
        QTest::keyClick(view.get(), Qt::Key_End);
        view->grab();
        QVERIFY(view->scroll_to({0, 0}, ScrollAnchor::Top).ok());
        view->grab();
    }
}

// The macro supplies main() with a QApplication, which widgets need. The moc file is included
// below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(ViewInterfaces)
#include "mdview_view_interfaces.moc"
