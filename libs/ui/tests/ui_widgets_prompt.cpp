/*
 * Tests the modal prompt and how it delivers its answer. A request goes to show_prompt with a
 * callback, which later receives the index of the pressed button, or an empty optional when the
 * prompt is dismissed without one. Delivery happens on a later turn of the event loop, so the
 * tests poll or wait before judging. The prompt depends on its window: destroying the window also
 * discards the callback's answer.
 */
#include <ui/button.h>
#include <ui/prompt.h>

#include <QTest>

#include <optional>
#include <vector>

namespace {

// The order of the labels defines the answers: Save is 0, Don't save is 1 and Cancel is 2.
ui::PromptRequest unsaved_request() {
    return {ui::PromptLevel::Warning,
            QStringLiteral("Save changes to Plan.md?"),
            QStringLiteral("Your changes are lost if you don't save them."),
            {QStringLiteral("Save"), QStringLiteral("Don't save"), QStringLiteral("Cancel")}};
}

} // namespace

class PromptTest : public QObject {
    Q_OBJECT
private slots:
    void answer_buttons_report_their_index_later_data() {
        QTest::addColumn<int>("index");
        QTest::newRow("save") << 0;
        QTest::newRow("don't save") << 1;
        QTest::newRow("cancel") << 2;
    }

    void answer_buttons_report_their_index_later() {
        QFETCH(int, index);
        QWidget window;
        window.resize(800, 600);
        window.show();
        std::vector<std::optional<int>> answers;
        ui::show_prompt(&window, unsaved_request(),
                        [&answers](std::optional<int> answer) { answers.push_back(answer); });
        ui::Prompt* prompt = ui::Prompt::current();
        QVERIFY(prompt != nullptr);
        QCOMPARE(prompt->windowModality(), Qt::WindowModal);
        QCOMPARE(prompt->answer_button(0)->label(), QStringLiteral("Save"));
        QCOMPARE(prompt->answer_button(2)->label(), QStringLiteral("Cancel"));
        // The button is found by its object name, which carries the index, so changing that name
        // pattern breaks this lookup.
        auto* button =
            prompt->findChild<ui::Button*>(QStringLiteral("prompt-answer-%1").arg(index));
        QVERIFY(button != nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(answers.empty()); // delivered on a later turn of the event loop
        QTRY_COMPARE(answers.size(), std::size_t{1});
        QCOMPARE(answers.front(), std::optional<int>(index));
        // The current prompt is cleared on its own schedule after the answer, so this is polled
        // too.
        QTRY_VERIFY(ui::Prompt::current() == nullptr);
    }

    void escape_and_closing_give_no_answer_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("escape") << true;
        QTest::newRow("window close") << false;
    }

    void escape_and_closing_give_no_answer() {
        QFETCH(bool, escape);
        QWidget window;
        window.show();
        std::vector<std::optional<int>> answers;
        ui::Prompt* prompt =
            ui::show_prompt(&window, unsaved_request(),
                            [&answers](std::optional<int> answer) { answers.push_back(answer); });
        QVERIFY(QTest::qWaitForWindowExposed(prompt));
        if (escape) {
            QTest::keyClick(prompt, Qt::Key_Escape);
        } else {
            prompt->close();
        }
        QTRY_COMPARE(answers.size(), std::size_t{1});
        // Dismissal is distinct from pressing Cancel, which would report index 2.
        QCOMPARE(answers.front(), std::nullopt);
        // Waits on after the first answer to catch a second one, since the callback must run
        // exactly once.
        QTest::qWait(20);
        QCOMPARE(answers.size(), std::size_t{1});
    }

    void destroyed_window_drops_the_answer() {
        bool called = false;
        {
            QWidget window;
            window.show();
            ui::show_prompt(&window, unsaved_request(),
                            [&called](std::optional<int>) { called = true; });
        }
        // Gives an answer that was already queued the chance to arrive before its absence is
        // checked.
        QTest::qWait(20);
        QVERIFY(!called);
        QVERIFY(ui::Prompt::current() == nullptr);
    }
};

QTEST_MAIN(PromptTest)
#include "ui_widgets_prompt.moc"
