/*
 * Tests the search field by sending keys to its inner line edit and watching the signals of the
 * outer widget. Enter is reported with a Shift flag and leaves the text alone, typing reports each
 * change, and window shortcuts pass through to the window's actions. Each test gives the field
 * focus before sending keys.
 */
#include <ui/button.h>
#include <ui/search_input.h>

#include <QAction>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

class SearchInputTest : public QObject {
    Q_OBJECT
private slots:
    void enter_reports_the_shift_flag_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("shift");
        QTest::newRow("enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << false;
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers() << false;
        QTest::newRow("shift+enter")
            << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << true;
        // Control does not suppress the report; only Shift affects the flag.
        QTest::newRow("ctrl+enter")
            << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
    }

    void enter_reports_the_shift_flag() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, shift);
        ui::SearchInput input;
        input.show();
        QVERIFY(QTest::qWaitForWindowExposed(&input));
        input.focus();
        QSignalSpy enter(&input, &ui::SearchInput::enter_pressed);
        QSignalSpy changed(&input, &ui::SearchInput::text_changed);
        // The key travels through the table as an int, so it is cast back to Qt::Key here.
        QTest::keyClick(input.line_edit(), static_cast<Qt::Key>(key), modifiers);
        QCOMPARE(enter.count(), 1);
        QCOMPARE(enter.at(0).at(0).toBool(), shift);
        // Enter must not count as an edit, so no change is reported and the text stays empty.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(input.text(), QString());
    }

    void window_shortcuts_win_over_input_keys_data() {
        QTest::addColumn<QKeySequence>("keys");
        for (const char* keys : {"Ctrl+O", "Ctrl+F", "F3", "Shift+F3", "Ctrl+=", "Ctrl+-", "Ctrl+0",
                                 "Ctrl+\\", "Ctrl+E", "Ctrl+S"}) {
            QTest::newRow(keys) << QKeySequence(QString::fromLatin1(keys));
        }
    }

    // The line edit is offered each key first as a ShortcutOverride event and must not accept it,
    // or the action would not fire. The action keeps its default context, which covers the whole
    // window, so the window has to be active.
    void window_shortcuts_win_over_input_keys() {
        QFETCH(QKeySequence, keys);
        QWidget window;
        auto* input = new ui::SearchInput(&window);
        auto* action = new QAction(&window);
        action->setShortcut(keys);
        window.addAction(action);
        QSignalSpy triggered(action, &QAction::triggered);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        input->set_text(QStringLiteral("abc"));
        input->focus();
        QTest::keySequence(input->line_edit(), keys);
        QCOMPARE(triggered.count(), 1);
        // The preset text would reveal a key that was handled as editing as well as triggering the
        // action.
        QCOMPARE(input->text(), QStringLiteral("abc"));
    }

    void typing_reports_each_change_and_clear_button_empties() {
        ui::SearchInput input;
        input.set_clear_button(true);
        input.set_prefix_icon(ui::IconName::Search);
        input.set_placeholder(QStringLiteral("Search the document"));
        input.show();
        QVERIFY(QTest::qWaitForWindowExposed(&input));
        // The button was enabled above but stays hidden while there is nothing to clear.
        QVERIFY(!input.clear_button()->isVisible());

        input.focus();
        QVERIFY(input.has_focus());
        QSignalSpy changed(&input, &ui::SearchInput::text_changed);
        QTest::keyClicks(input.line_edit(), QStringLiteral("ab "));
        // There is one report per keystroke, available at once without waiting. The trailing space
        // counts and is kept in the text, not trimmed.
        QCOMPARE(changed.count(), 3);
        QCOMPARE(input.text(), QStringLiteral("ab "));
        QVERIFY(input.clear_button()->isVisible());

        QTest::mouseClick(input.clear_button(), Qt::LeftButton);
        QCOMPARE(input.text(), QString());
        // Clearing adds a single report, the fourth, and it carries the empty text.
        QCOMPARE(changed.count(), 4);
        QCOMPARE(changed.last().at(0).toString(), QString());
        QVERIFY(!input.clear_button()->isVisible());
        // Clicking the clear button must not take the focus away, so the user can go on typing.
        QVERIFY(input.has_focus());
        QCOMPARE(input.placeholder(), QStringLiteral("Search the document"));
    }
};

QTEST_MAIN(SearchInputTest)
#include "ui_widgets_search_input.moc"
