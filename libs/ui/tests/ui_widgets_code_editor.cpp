/*
 * Tests the Scintilla-based editor widget and the Markdown line styler that colours it. Editor
 * tests go through the widget: they set or type text, then read back the text, the signals or the
 * style bytes Scintilla holds. Styler tests call the line function directly, passing the state
 * returned for one line into the next, because a fence opened on one line changes the meaning of
 * those after it. The theme is shared by the process, so the test that switches it ends in the
 * Light mode it began by setting.
 */
#include <ui/code_editor.h>
#include <ui/markdown_highlighter.h>
#include <ui/theme.h>

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QSignalSpy>
#include <QTest>

#include <string>
#include <vector>

// Makes std::string known to Qt's meta-type system, so that it can be a column type in the data
// tables below.
Q_DECLARE_METATYPE(std::string)

namespace {

// One letter per byte: D default, H heading, E emphasis, S strong, C code, F fence mark,
// L link, M list marker, Q quote.
std::string style_letters(std::string_view line, ui::MarkdownLineState& state) {
    // The styler writes one style per byte into this buffer, so it must be exactly as long as the
    // line. `state` is both input and output: the caller's variable then holds what the next line
    // needs.
    std::vector<ui::MarkdownStyle> styles(line.size());
    state = ui::style_markdown_line(line, state, styles);
    std::string letters;
    for (const ui::MarkdownStyle style : styles) {
        // The style's numeric value indexes this string, so the letters must stay in the order of
        // the enum; value 4, for instance, gives C. A new style needs its letter at the matching
        // place.
        letters += "DHESCFLMQ"[static_cast<int>(style)];
    }
    return letters;
}

} // namespace

class CodeEditorTest : public QObject {
    Q_OBJECT
private slots:
    void set_text_raises_no_change_but_typing_does() {
        ui::CodeEditor editor;
        QSignalSpy changed(&editor, &ui::CodeEditor::text_changed);
        editor.set_text("# Title\n\nBody\n");
        editor.set_text("");
        editor.set_text("# Again\n");
        // Three programmatic sets, one of them to empty text, must leave the count at zero: only
        // edits made in the widget are reported.
        QCOMPARE(changed.count(), 0);

        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.focus();
        QVERIFY(editor.has_focus());
        QTest::keyClicks(editor.input_widget(), QStringLiteral("xy"));
        // Two keystrokes yield one report, since changes are gathered and announced on a later
        // turn of the event loop. That is why the count is polled instead of read at once.
        QTRY_COMPARE(changed.count(), 1);
        // The typed letters land in front because the caret is at the start after set_text.
        QCOMPARE(editor.text(), std::string("xy# Again\n"));
        editor.scintilla()->undo();
        QTRY_COMPARE(changed.count(), 2);
        // An edit whose report is still due is replaced by a programmatic set: no report.
        QTest::keyClicks(editor.input_widget(), QStringLiteral("z"));
        editor.set_text("replaced");
        // Runs the event loop long enough for a report still queued for the `z` to arrive, so an
        // unchanged count shows that it was dropped.
        QTest::qWait(10);
        QCOMPARE(changed.count(), 2);
        editor.restart_cursor_blink();
    }

    void window_shortcuts_win_over_editor_keys_data() {
        QTest::addColumn<QKeySequence>("keys");
        for (const char* keys : {"Ctrl+O", "Ctrl+F", "F3", "Shift+F3", "Ctrl+=", "Ctrl+-", "Ctrl+0",
                                 "Ctrl+\\", "Ctrl+E", "Ctrl+S"}) {
            QTest::newRow(keys) << QKeySequence(QString::fromLatin1(keys));
        }
    }

    // Qt offers a shortcut key to the focused widget first, as a ShortcutOverride event, and
    // accepting it turns the key into ordinary input. The editor must decline these keys so that
    // the window's action fires.
    void window_shortcuts_win_over_editor_keys() {
        QFETCH(QKeySequence, keys);
        QWidget window;
        auto* editor = new ui::CodeEditor(ui::EditorSyntax::Markdown, &window);
        auto* action = new QAction(&window);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        window.addAction(action);
        QSignalSpy triggered(action, &QAction::triggered);
        window.show();
        // Being exposed is not enough here: window shortcuts only fire in the active window.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        editor->set_text("text");
        editor->focus();
        QTest::keySequence(editor->input_widget(), keys);
        QCOMPARE(triggered.count(), 1);
        // The unchanged text shows that the key did not also act as an edit.
        QCOMPARE(editor->text(), std::string("text"));
    }

    void colours_follow_the_theme() {
        ui::theme().set_mode(ui::ThemeMode::Light);
        ui::CodeEditor editor;
        QsciScintilla* sci = editor.scintilla();
        const auto background = [sci](int style) {
            // Scintilla colours are 0xBBGGRR.
            const long bgr = sci->SendScintilla(QsciScintilla::SCI_STYLEGETBACK,
                                                static_cast<unsigned long>(style));
            // Takes the lowest byte as red: 0x332211 becomes red 0x11, green 0x22, blue 0x33.
            return QColor(int(bgr & 0xff), int((bgr >> 8) & 0xff), int((bgr >> 16) & 0xff));
        };
        const int text_style = static_cast<int>(ui::MarkdownStyle::Default);
        const int code_style = static_cast<int>(ui::MarkdownStyle::Code);
        QCOMPARE(background(text_style), ui::light_colors()[ui::ColorName::Background]);
        ui::theme().set_mode(ui::ThemeMode::Dark);
        // The same editor is queried again without being touched, so a mode switch has to restyle
        // editors that already exist.
        QCOMPARE(background(text_style), ui::dark_colors()[ui::ColorName::Background]);
        QCOMPARE(background(code_style), ui::dark_colors()[ui::ColorName::Muted]);
        QCOMPARE(background(QsciScintilla::STYLE_DEFAULT),
                 ui::dark_colors()[ui::ColorName::Background]);
        ui::theme().set_mode(ui::ThemeMode::Light);
    }

    void text_round_trips_bytes_and_undo_stops_at_set_text() {
        ui::CodeEditor editor;
        // The length is passed because the constructor without one would stop at the zero byte
        // after `line`. It counts bytes, not characters: 中文 alone takes six in UTF-8. The mix of
        // CRLF and LF checks that line ends are not normalised.
        const std::string text = std::string("中文 ünï\r\nline\0two\n\tend", 25);
        editor.set_text("previous document");
        editor.set_text(text);
        QCOMPARE(editor.text(), text);
        QCOMPARE(editor.text_size(), text.size());
        // Undo may not bring back the document that was there before.
        editor.scintilla()->undo();
        QCOMPARE(editor.text(), text);
    }

    void lexer_carries_fence_state_from_line_to_line() {
        ui::CodeEditor editor;
        editor.set_text("```\n# not a heading\n```\n# heading\n");
        QsciScintilla* sci = editor.scintilla();
        // Scintilla styles text lazily, as it is needed for display. This call styles from
        // position 0 to the end (-1) at once, so the style bytes can be read without showing the
        // editor.
        sci->SendScintilla(QsciScintilla::SCI_COLOURISE, 0UL, -1L);
        const auto style_at_line = [sci](int line) {
            // Only the first byte of the line is sampled, which is enough here because each line
            // tested has a single style at its start.
            const long position = sci->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE,
                                                     static_cast<unsigned long>(line));
            return static_cast<ui::MarkdownStyle>(sci->SendScintilla(
                QsciScintilla::SCI_GETSTYLEAT, static_cast<unsigned long>(position)));
        };
        QCOMPARE(style_at_line(0), ui::MarkdownStyle::FenceMark);
        QCOMPARE(style_at_line(1), ui::MarkdownStyle::Code);
        QCOMPARE(style_at_line(2), ui::MarkdownStyle::FenceMark);
        QCOMPARE(style_at_line(3), ui::MarkdownStyle::Heading);
    }

    // Each row pairs a line with its expected letters, one per byte. Markers share the style of
    // what they enclose: in `a *b* c` both stars are E, giving DDEEEDD. Several rows are near
    // misses that must stay plain, such as seven hashes, a star followed by a space, or a fence
    // indented by four spaces.
    void highlighter_styles_lines_data() {
        QTest::addColumn<std::string>("line");
        QTest::addColumn<std::string>("letters");
        QTest::newRow("heading") << std::string("## Two") << std::string("HHHHHH");
        QTest::newRow("seven hashes") << std::string("#######") << std::string("DDDDDDD");
        QTest::newRow("no space after hash") << std::string("#tag") << std::string("DDDD");
        QTest::newRow("emphasis") << std::string("a *b* c") << std::string("DDEEEDD");
        QTest::newRow("strong") << std::string("**b**") << std::string("SSSSS");
        QTest::newRow("spaced star") << std::string("a * b *") << std::string("DDDDDDD");
        QTest::newRow("intraword underscore") << std::string("a_b_c") << std::string("DDDDD");
        QTest::newRow("code span") << std::string("x `a*b*` y") << std::string("DDCCCCCCDD");
        QTest::newRow("double backticks") << std::string("``a`b``") << std::string("CCCCCCC");
        QTest::newRow("unclosed backtick") << std::string("`a") << std::string("DD");
        QTest::newRow("link") << std::string("[t](u) x") << std::string("LLLLLLDD");
        QTest::newRow("reference link") << std::string("[t][r]") << std::string("LLLLLL");
        QTest::newRow("bracket alone") << std::string("[t] x") << std::string("DDDDD");
        QTest::newRow("task item") << std::string("- [x] a") << std::string("MDMMMDD");
        QTest::newRow("setext underline") << std::string("===") << std::string("HHH");
        QTest::newRow("autolink") << std::string("<https://a>") << std::string("LLLLLLLLLLL");
        QTest::newRow("list") << std::string("- item") << std::string("MDDDDD");
        QTest::newRow("ordered list") << std::string("12. x") << std::string("MMMDD");
        QTest::newRow("quote") << std::string("> q *e*") << std::string("QQQQEEE");
        QTest::newRow("escaped star") << std::string("\\*a*") << std::string("DDDD");
        QTest::newRow("indented fence") << std::string("    ```") << std::string("DDDDDDD");
    }

    void highlighter_styles_lines() {
        QFETCH(std::string, line);
        QFETCH(std::string, letters);
        ui::MarkdownLineState state = ui::kMarkdownStartState;
        QCOMPARE(style_letters(line, state), letters);
        // None of these lines may leave a fence open, so the state has to come back unchanged.
        QCOMPARE(state, ui::kMarkdownStartState);
    }

    void fences_close_only_on_a_matching_run() {
        ui::MarkdownLineState state = ui::kMarkdownStartState;
        // Opens a fence with a run of four tildes; the info string after it is styled as part of
        // the fence line. The closing run must use the same character and be at least four long.
        QCOMPARE(style_letters("~~~~ md", state), std::string("FFFFFFF"));
        QCOMPARE(style_letters("~~~", state), std::string("CCC")); // shorter run: still code
        QCOMPARE(style_letters("```", state), std::string("CCC")); // other character
        QCOMPARE(style_letters("# x", state), std::string("CCC"));
        // Five tildes are enough to close a run of four, and the trailing space does not prevent
        // it.
        QCOMPARE(style_letters("~~~~~ ", state), std::string("FFFFFF"));
        QCOMPARE(state, ui::kMarkdownStartState);
        // A backtick fence's info string may not hold a backtick: that is a code span.
        QCOMPARE(style_letters("``` a`", state), std::string("DDDDDD"));
        // No fence was opened, so the next line would start fresh. The letters are D because the
        // run of three backticks and the single one differ in length and cannot pair up.
        QCOMPARE(state, ui::kMarkdownStartState);
    }

    // Nothing is asserted about time or styles; the test passes by finishing. A return to
    // quadratic searching would show as a very long run or as Qt Test's own timeout.
    void pathological_lines_finish() {
        // Each of these would take quadratic time with a naive closing search.
        std::string stars;
        std::string ticks;
        std::string brackets;
        for (int i = 0; i < 100000; ++i) {
            // Each star is followed by a letter, so it can open emphasis, but it comes after a
            // space or the line start, so it can close none.
            stars += "*a ";
            ticks += "`` ` ";
            brackets += "[a";
        }
        // One closing bracket follows 100,000 opening ones, so the line mixes deep nesting with a
        // single possible match.
        std::string nested = std::string(100000, '[') + "] x";
        for (const std::string* line : {&stars, &ticks, &brackets, &nested}) {
            std::vector<ui::MarkdownStyle> styles(line->size());
            ui::style_markdown_line(*line, ui::kMarkdownStartState, styles);
        }
    }
};

QTEST_MAIN(CodeEditorTest)
#include "ui_widgets_code_editor.moc"
