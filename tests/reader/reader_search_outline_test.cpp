// Search, the outline and the scroll spy.

#include "reader_fixture.h"

#include <ui/list_item.h>
#include <ui/search_input.h>

#include <QLabel>
#include <QWheelEvent>

using namespace orvane;
using namespace orvane::reader;
using namespace orvane::reader::testing;

namespace {

// Twelve paragraphs in each of six sections, with one "needle" apiece, give the 6 × 12 = 72
// matches that the search test expects. The outline tests also count on the six level-2 headings,
// so a change here shifts their numbers too.
std::string long_document() {
    std::string text;
    for (int section = 1; section <= 6; ++section) {
        text += "## Section " + std::to_string(section) + "\n\n";
        for (int paragraph = 0; paragraph < 12; ++paragraph)
            text += "Paragraph " + std::to_string(paragraph) + " of section " +
                    std::to_string(section) +
                    " with the word needle and more words to wrap the line.\n\n";
        // This level-5 heading gets no row in the outline, so from Section 4 on a heading's place
        // in the document and its row number differ.
        if (section == 3)
            text += "##### Deep heading\n\nUnder the deep heading.\n\n";
    }
    return text;
}

} // namespace

// QtTest runs each private slot as a test. Every test builds its own folder and window, and
// declares the folder first: locals are destroyed in reverse order, so the window goes while its
// file still exists.
class ReaderSearchOutlineTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before the first test, so the variable is set before any window exists.
    // The tests compare English texts such as "No matches".
    void initTestCase() { qputenv("LANGUAGE", "en_US"); }

    // current_match counts from 0 and the label from 1, so match 0 of 72 reads "1 / 72".
    void typingFindsAndSteps() {
        QTemporaryDir dir;
        auto path = write_file(dir, "doc.md", long_document());
        ReaderHarness harness({path.string()});
        Reader& reader = harness.reader();
        reader.show_search();
        harness.frames();
        QVERIFY(harness.widgets().search_bar->isVisible());
        reader.search_input->set_text("needle");
        harness.frames();
        QCOMPARE(reader.matches.size(), std::size_t(72));
        QCOMPARE(reader.current_match, std::uint64_t(0));
        QCOMPARE(harness.widgets().match_label->text(), QString("1 / 72"));

        // F3 and Shift+F3 wrap around, also with the bar closed.
        reader.close_search();
        // The matches outlive the closed bar: one step back from 0 lands on 71, the last of 72,
        // and one step forward returns to 0.
        reader.find_previous();
        QCOMPARE(reader.current_match, std::uint64_t(71));
        reader.find_next();
        QCOMPARE(reader.current_match, std::uint64_t(0));

        reader.show_search();
        reader.search_input->set_text("no such text");
        harness.frames();
        QVERIFY(reader.matches.empty());
        QCOMPARE(harness.widgets().match_label->text(), QString("No matches"));
        QVERIFY(!harness.widgets().find_next->isEnabled());
        // An empty query is not a failed search, so the label goes blank instead of saying "No
        // matches".
        reader.search_input->set_text("");
        harness.frames();
        QCOMPARE(harness.widgets().match_label->text(), QString());
    }

    // Two steps lead from match 0 to match 2, the third "alpha" of first.md. second.md has a
    // single one, so the query and the open bar carry over but the number cannot.
    void anotherDocumentKeepsTheQuery() {
        QTemporaryDir dir;
        auto first = write_file(dir, "first.md", "alpha beta alpha\n\nalpha\n");
        auto second = write_file(dir, "second.md", "alpha once\n");
        ReaderHarness harness({first.string()});
        Reader& reader = harness.reader();
        reader.show_search();
        reader.search_input->set_text("alpha");
        harness.frames();
        reader.find_next();
        reader.find_next();
        QCOMPARE(reader.current_match, std::uint64_t(2));
        reader.open_path(second);
        harness.frames(4);
        QVERIFY(reader.search_open);
        QCOMPARE(reader.matches.size(), std::size_t(1));
        QCOMPARE(reader.current_match, std::uint64_t(0));
    }

    // Setting the text on the view itself changes what is searched without opening another
    // document. The count goes from three to four to two, so number 1 stays 1, while number 3
    // falls back to 1, the last of two.
    void aChangedViewKeepsTheCurrentNumberClamped() {
        QTemporaryDir dir;
        auto path = write_file(dir, "doc.md", "one two one two one\n");
        ReaderHarness harness({path.string()});
        Reader& reader = harness.reader();
        reader.show_search();
        reader.search_input->set_text("one");
        harness.frames();
        reader.find_next();
        QCOMPARE(reader.current_match, std::uint64_t(1));
        // The same query over a view whose text changed: the number stays while it fits...
        reader.view->set_text("one one one one\n");
        harness.frames(3);
        QCOMPARE(reader.current_match, std::uint64_t(1));
        reader.find_next();
        reader.find_next();
        QCOMPARE(reader.current_match, std::uint64_t(3));
        // ...and becomes the last match when it no longer does.
        reader.view->set_text("one one\n");
        harness.frames(3);
        QCOMPARE(reader.current_match, std::uint64_t(1));
        QCOMPARE(harness.widgets().match_label->text(), QString("2 / 2"));
    }

    void clickingARowScrollsAndSelects() {
        QTemporaryDir dir;
        auto path = write_file(dir, "doc.md", long_document());
        ReaderHarness harness({path.string()});
        Reader& reader = harness.reader();
        auto& list = *harness.widgets().outline_list;
        QCOMPARE(list.items().size(), std::size_t(6));
        QCOMPARE(list.items()[0].left_padding_px, 24.0f);
        double before = reader.view->scroll_position();
        // The click goes to the list's viewport, the widget that row_rect() is measured in. Row 4
        // is Section 5, far below the first screen, so the scroll position has to grow.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.row_rect(4).center());
        harness.frames(4);
        // The outline stores indices into headings, not row numbers, so the expected value is
        // looked up through the row.
        QCOMPARE(reader.active_heading, std::optional<std::uint64_t>(reader.outline[4]));
        QVERIFY(reader.view->scroll_position() > before);
        QVERIFY(list.items()[4].selected);
    }

    void scrollingMovesTheHighlightedRow() {
        QTemporaryDir dir;
        auto path = write_file(dir, "doc.md", long_document());
        ReaderHarness harness({path.string()});
        Reader& reader = harness.reader();
        harness.frames(4);
        std::optional<std::uint64_t> first = reader.active_heading;
        QPoint centre = reader.view->rect().center();
        for (int i = 0; i < 12; ++i) {
            // Qt counts 120 units per wheel notch and a negative y scrolls down, so each round is
            // three notches and the loop 36.
            QWheelEvent wheel(centre, reader.view->mapToGlobal(centre), QPoint(), QPoint(0, -360),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(reader.view, &wheel);
            // repaint() paints before it returns, so the frames that follow see the view drawn at
            // its new position.
            reader.view->repaint();
            harness.frames(3);
        }
        QVERIFY(reader.active_heading);
        QVERIFY(reader.active_heading != first);
        // The level-5 heading never becomes active itself.
        QVERIFY(reader.headings[*reader.active_heading].level <= 4);
    }

    // Headings of level 5 and 6 alone, no heading, and no text must all end with the placeholder
    // in place of the list. Only the empty file leaves the scroll to the top pending.
    void documentsWithoutAnOutline() {
        struct Case {
            const char* name;
            const char* text;
            bool shows_text;
        };
        const Case cases[] = {
            {"deep.md", "##### Five\n\nText.\n\n###### Six\n\nMore text.\n", true},
            {"plain.md", "Only a paragraph.\n", true},
            {"empty.md", "", false},
        };
        for (const Case& c : cases) {
            QTemporaryDir dir;
            ReaderHarness harness({write_file(dir, c.name, c.text).string()});
            Reader& reader = harness.reader();
            harness.frames(4);
            QVERIFY2(reader.outline.empty(), c.name);
            QVERIFY(!reader.active_heading);
            QVERIFY(!harness.widgets().outline_list->isVisible());
            QVERIFY(harness.widgets().no_headings->isVisible());
            QCOMPARE(harness.widgets().no_headings->text(),
                     QString::fromUtf8(ui_text(TextKey::NoHeadings, UiLanguage::English).data()));
            // A view with nothing to show is scrolled to its top once it has text.
            QCOMPARE(reader.scroll_to_top_pending, !c.shows_text);
        }
    }

    // Replacing only the view's text leaves source and outline describing doc.md, so the jump is
    // stored instead of run. Once the view holds the source again, the next frames carry it out
    // and clear it.
    void pendingJumpRunsOnTheNextChange() {
        QTemporaryDir dir;
        auto path = write_file(dir, "doc.md", long_document());
        ReaderHarness harness({path.string()});
        Reader& reader = harness.reader();
        // A view that holds another text cannot carry the jump out yet.
        reader.view->set_text("# Other\n");
        reader.jump_to_heading(reader.outline[3]);
        QCOMPARE(reader.pending_jump, std::optional<std::uint64_t>(reader.outline[3]));
        reader.view->set_text(*reader.source);
        harness.frames(4);
        QVERIFY(!reader.pending_jump);
    }
};

// Expands to a main() that creates the QApplication and runs the slots. The .moc include has to
// follow because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(ReaderSearchOutlineTest)
#include "reader_search_outline_test.moc"
