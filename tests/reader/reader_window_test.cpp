// The window as a user meets it: start-up, the toolbar, the keystrokes, settings and the
// status line.

#include "reader_fixture.h"

#include <ui/button.h>
#include <ui/elided_label.h>
#include <ui/list_item.h>
#include <ui/resizable_group.h>
#include <ui/search_input.h>

#include <QAction>
#include <QLineEdit>
#include <QSignalSpy>

using namespace orvane;
using namespace orvane::reader;
using namespace orvane::reader::testing;

namespace {

// Converts a catalogue text to a QString for comparison. The length is passed along with the
// pointer, so the conversion does not rely on a terminating zero.
QString text_of(TextKey key, UiLanguage language) {
    return QString::fromUtf8(ui_text(key, language).data(),
                             qsizetype(ui_text(key, language).size()));
}

} // namespace

// Most checks follow a call to frames(), because the widgets take over the Reader's state when a
// frame runs. Checks on the Reader's own fields can often come straight after the call that
// changes them.
class ReaderWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Set before the first window is built, since the Reader is expected to start in English.
    void initTestCase() { qputenv("LANGUAGE", "en_US"); }

    // Without arguments no file is opened, so path stays empty and the built-in document supplies
    // both the title and the eight outline rows. The harness has already run three frames, so the
    // widgets can be read at once.
    void startsWithTheWelcomeDocument() {
        ReaderHarness harness;
        Reader& reader = harness.reader();
        QCOMPARE(harness.window->windowTitle(),
                 QString::fromUtf8("Welcome to Velloq \u2014 Velloq"));
        QCOMPARE(reader.language, UiLanguage::English);
        QVERIFY(!reader.path);
        QCOMPARE(harness.widgets().outline_list->items().size(), std::size_t(8));
        // An implication: no heading has to be active yet, but if one is, the list must be
        // visible.
        QVERIFY(!reader.active_heading || harness.widgets().outline_list->isVisible());
        auto* input = harness.window->findChild<ui::SearchInput*>();
        QVERIFY(input);
        QCOMPARE(input->placeholder(), QString::fromUtf8("Search document\u2026"));
    }

    // The focus goes from the root to the search input, then to the editor and back to the root.
    // It does not return to the search input, because entering edit mode closes the search.
    void keyboardFocusFollowsTheMode() {
        QTemporaryDir dir;
        auto path = write_file(dir, "focus.md", "# Focus\n\nSome words.\n");
        ReaderHarness harness({path.string()});
        Reader& reader = harness.reader();
        // Right after start the Reader has the focus, so the bindings work without a click.
        QCOMPARE(QApplication::focusWidget(), harness.widgets().root);
        reader.show_search();
        harness.frames();
        QCOMPARE(QApplication::focusWidget(), reader.search_input->line_edit());
        reader.toggle_edit();
        harness.frames();
        QVERIFY(reader.editing);
        QVERIFY(reader.editor->has_focus());
        reader.toggle_edit();
        harness.frames();
        QCOMPARE(QApplication::focusWidget(), harness.widgets().root);
    }

    // One window serves the whole loop, so each keystroke meets the state that the earlier ones
    // left behind. Sending the key to the root widget rather than triggering the action tests the
    // binding itself.
    void everyKeystrokeReachesItsAction() {
        ReaderHarness harness;
        for (const auto& info : kActions) {
            if (info.keystroke.empty())
                continue;
            // Each QAction carries its table name as object name, which is how findChild() tells
            // them apart. Actions without a keystroke, such as the theme toggle, were skipped
            // above.
            auto* action = harness.window->findChild<QAction*>(
                QString::fromUtf8(info.name.data(), qsizetype(info.name.size())));
            QVERIFY2(action, info.name.data());
            // The spy counts only signals sent after it is created, so it has to exist before the
            // key is pressed. If two actions shared a key, Qt would treat it as ambiguous and
            // trigger neither, leaving the count at 0.
            QSignalSpy triggered(action, &QAction::triggered);
            QKeySequence sequence = action->shortcut();
            QTest::keyClick(harness.widgets().root, sequence[0].key(),
                            sequence[0].keyboardModifiers());
            // The open-file action starts a dialog; cancel it by answering nothing.
            QCOMPARE(triggered.count(), 1);
            harness.frames();
        }
    }

    // Each zoom step is 0.125: 1.0 goes up to 1.125, is reset, then goes down to 0.875 and, from
    // within the search input, to 0.75. No frames are needed between the keys, as the fields
    // change while the key is handled.
    void keystrokesChangeTheReader() {
        ReaderHarness harness;
        Reader& reader = harness.reader();
        QTest::keyClick(harness.widgets().root, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(reader.zoom, 1.125f);
        QTest::keyClick(harness.widgets().root, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(reader.zoom, 1.0f);
        QTest::keyClick(harness.widgets().root, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(reader.zoom, 0.875f);
        QTest::keyClick(harness.widgets().root, Qt::Key_Backslash, Qt::ControlModifier);
        QVERIFY(!reader.sidebar_open);
        QTest::keyClick(harness.widgets().root, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(reader.search_open);
        // Keystrokes that the search input binds itself still reach the Reader.
        QTest::keyClick(reader.search_input->line_edit(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(reader.zoom, 0.75f);
        QTest::keyClick(reader.search_input->line_edit(), Qt::Key_E, Qt::ControlModifier);
        // The notice is an optional that holds a shared pointer to the text, hence the two
        // dereferences.
        QCOMPARE(**reader.notice,
                 std::string(ui_text(TextKey::WelcomeReadOnly, UiLanguage::English)));
        // The earlier Ctrl+E left the same notice, so it is cleared here; otherwise the check
        // below would pass even if dispatch() set nothing.
        reader.notice.reset();
        // The welcome document refuses edit mode and saving.
        harness.window->dispatch(ActionId::ToggleEdit);
        QVERIFY(!reader.editing);
        QCOMPARE(**reader.notice,
                 std::string(ui_text(TextKey::WelcomeReadOnly, UiLanguage::English)));
    }

    void toolbarInBothLanguages() {
        ReaderHarness harness;
        Reader& reader = harness.reader();
        for (UiLanguage language : {UiLanguage::English, UiLanguage::Chinese}) {
            reader.set_language(language);
            harness.frames();
            ReaderWidgets& w = harness.widgets();
            QCOMPARE(w.toggle_sidebar->toolTip(), text_of(TextKey::SidebarTip, language));
            QCOMPARE(w.open_file->toolTip(), text_of(TextKey::OpenFileTip, language));
            QCOMPARE(w.toggle_edit->toolTip(), text_of(TextKey::EditTip, language));
            QCOMPARE(w.find->toolTip(), text_of(TextKey::SearchTip, language));
            // The button shows the language in use, not the one that a click would switch to.
            QCOMPARE(w.language->label(),
                     language == UiLanguage::Chinese ? QString::fromUtf8("中") : QString("EN"));
            QVERIFY(!w.save->isVisible());
            QCOMPARE(w.title->text(), text_of(TextKey::WelcomeTitle, language));
            QCOMPARE(w.outline_header->text(), text_of(TextKey::OutlineHeader, language));
            // The welcome document was reloaded in the language, with its eight headings.
            QCOMPARE(reader.outline.size(), std::size_t(8));
            QCOMPARE(harness.window->windowTitle(), text_of(TextKey::WelcomeTitle, language) +
                                                        QString::fromUtf8(" \u2014 Velloq"));
        }
    }

    // Edit mode overrides what sidebar_open and search_open say without locking them: both can
    // change while editing, and the panels follow them again once reading resumes.
    void editModeHidesTheReadingChrome() {
        QTemporaryDir dir;
        auto path = write_file(dir, "notes.md", "# Notes\n\nSome words.\n");
        auto other = write_file(dir, "other.md", "# Other\n");
        ReaderHarness harness({path.string()});
        Reader& reader = harness.reader();
        ReaderWidgets& w = harness.widgets();
        reader.show_search();
        // Opening a missing file sets a notice and leaves notes.md open, so there is something for
        // edit mode to clear.
        reader.open_path(std::filesystem::path(dir.path().toStdString()) / "missing.md");
        harness.frames();
        QVERIFY(reader.notice && w.search_bar->isVisible());

        // Entering edit mode clears the notice, closes the search bar and hides the sidebar.
        reader.toggle_edit();
        harness.frames();
        QVERIFY(!reader.notice && !reader.search_open);
        QVERIFY(!w.search_bar->isVisible());
        QVERIFY(!w.main->panel_shown(0));
        QCOMPARE(w.status_text->text(), text_of(TextKey::EditingHint, UiLanguage::English));
        QCOMPARE(w.toggle_edit->toolTip(), text_of(TextKey::ReadTip, UiLanguage::English));
        // The sidebar flag still flips, and a notice wins over the editing hint.
        reader.toggle_sidebar();
        reader.show_search();
        harness.frames();
        QVERIFY(!reader.sidebar_open && !w.main->panel_shown(0));
        QVERIFY(!w.search_bar->isVisible());
        reader.notice = std::make_shared<const std::string>("refused");
        harness.frames();
        QCOMPARE(w.status_text->text(), QString("refused"));

        // Leaving brings back what the flags say.
        reader.toggle_sidebar();
        // The sidebar flag was flipped twice and is true again, and show_search() set search_open
        // during editing, so both parts appear now.
        reader.toggle_edit();
        harness.frames();
        QVERIFY(w.main->panel_shown(0));
        QVERIFY(w.search_bar->isVisible());

        // A file opened while editing leaves edit mode and writes nothing.
        reader.toggle_edit();
        // The edit exists only in the editor, as nothing calls save(). Opening other.md drops it,
        // and notes.md must still hold its first content.
        reader.editor->set_text("# Changed\n");
        reader.on_editor_changed();
        reader.open_path(other);
        harness.frames();
        QVERIFY(!reader.editing && !reader.dirty);
        QCOMPARE(read_file(path), std::string("# Notes\n\nSome words.\n"));
        QCOMPARE(harness.window->windowTitle(), QString::fromUtf8("other.md \u2014 Velloq"));
    }

    // What a language switch replaces depends on the open document: a file and its notice are
    // kept, while the welcome document is loaded again in the new language.
    void languageSwitchWithAFileOpen() {
        QTemporaryDir dir;
        auto path = write_file(dir, "notes.md", "# Notes\n");
        ReaderHarness harness({path.string()});
        Reader& reader = harness.reader();
        reader.open_path("missing.md");
        // Copies the shared pointer, not the text. The comparison after the switch is therefore
        // one of pointers and fails if the notice was built anew, even with equal wording.
        auto notice = *reader.notice;
        reader.set_language(UiLanguage::Chinese);
        harness.frames();
        // The document and the notice's wording stay; what is drawn from the catalogue follows.
        QCOMPARE(reader.path, std::optional(path));
        QCOMPARE(reader.notice, std::optional(notice));
        QVERIFY(QString::fromStdString(*notice).startsWith("Cannot open missing.md: "));
        QCOMPARE(reader.search_input->placeholder(),
                 text_of(TextKey::SearchPlaceholder, UiLanguage::Chinese));
        QCOMPARE(harness.widgets().find->toolTip(),
                 text_of(TextKey::SearchTip, UiLanguage::Chinese));
        QCOMPARE(harness.window->windowTitle(), QString::fromUtf8("notes.md \u2014 Velloq"));
        // Back on the welcome document a switch reloads it and clears the notice.
        ReaderHarness welcome;
        // The failed open leaves path empty, so this window still shows the welcome document when
        // the language changes. No frame runs afterwards, which is why the scroll to the top can
        // still be seen pending.
        welcome.reader().open_path("missing.md");
        welcome.reader().set_language(UiLanguage::Chinese);
        QVERIFY(!welcome.reader().notice);
        QCOMPARE(*welcome.reader().source, std::string(welcome_text(UiLanguage::Chinese)));
        QVERIFY(welcome.reader().scroll_to_top_pending);
    }

    void themeButtonCycles() {
        ReaderHarness harness;
        Reader& reader = harness.reader();
        // Both arrays are indexed by the number of clicks already made: the first click gives
        // Light and Sun, and the third comes back to FollowSystem and Monitor.
        const ThemeMode expected[] = {ThemeMode::Light, ThemeMode::Dark, ThemeMode::FollowSystem};
        const ui::IconName icons[] = {ui::IconName::Sun, ui::IconName::Moon, ui::IconName::Monitor};
        for (int i = 0; i < 3; ++i) {
            harness.widgets().theme->click();
            harness.frames();
            QCOMPARE(reader.theme_mode, expected[i]);
            QCOMPARE(harness.widgets().theme->icon_name(), std::optional(icons[i]));
        }
        QCOMPARE(harness.widgets().theme->toolTip(),
                 QString("Theme: Follow system (click to switch)"));
    }

    // Both values lie halfway between two whole percentages and round to the even one: 1.125 is
    // 112.5 and shows 112, 0.875 is 87.5 and shows 88. Rounding halves up would give 113, and
    // cutting them off would give 87.
    void zoomPercentageFollowsTheZoom() {
        ReaderHarness harness;
        harness.widgets().zoom_in->click();
        harness.frames();
        QCOMPARE(harness.widgets().zoom_percentage->text(), QString("112%"));
        harness.reader().set_zoom(0.875f);
        harness.frames();
        QCOMPARE(harness.widgets().zoom_percentage->text(), QString("88%"));
    }

    // Saving the welcome document is refused with a notice, which then takes the place of the
    // statistics in the same label. Only the start of the statistics and of the version text is
    // compared, because the rest varies with the document and the build.
    void statusLineShowsStatisticsThenTheNotice() {
        ReaderHarness harness;
        Reader& reader = harness.reader();
        QVERIFY(harness.widgets().status_text->text().startsWith("UTF-8 · "));
        QVERIFY(harness.widgets().version->text().startsWith("v0.1.0 · built "));
        QCOMPARE(harness.widgets().author_link->text(), QString("Tenbrook"));
        reader.save();
        harness.frames();
        QCOMPARE(harness.widgets().status_text->text(),
                 text_of(TextKey::WelcomeReadOnly, UiLanguage::English));
    }
};

// The tests need real widgets, so main() has to come from the macro that creates a QApplication.
QTEST_MAIN(ReaderWindowTest)
#include "reader_window_test.moc"
