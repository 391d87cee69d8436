/*
 * Checks the button widget through real Qt events: clicks, key presses, a tooltip request and size
 * hints. Two of the tests are table-driven: the slot ending in `_data` fills rows, and Qt Test
 * runs the slot of the same name once per row, which reads its values with QFETCH. Widgets must be
 * exposed before input is sent to them, while size hints are read without showing anything.
 */
#include <ui/button.h>
#include <ui/units.h>

#include <QApplication>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

class ButtonTest : public QObject {
    Q_OBJECT
private slots:
    void click_runs_callback_and_signal_only_when_enabled_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("expected");
        QTest::newRow("enabled") << true << 1;
        QTest::newRow("disabled") << false << 0;
    }

    void click_runs_callback_and_signal_only_when_enabled() {
        QFETCH(bool, enabled);
        QFETCH(int, expected);
        ui::Button button(QStringLiteral("toggle-sidebar"));
        button.set_icon(ui::IconName::PanelLeft);
        int calls = 0;
        button.set_on_click([&calls] { ++calls; });
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        button.setEnabled(enabled);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::keyClick(&button, Qt::Key_Space);
        // The mouse click and the space key each count as one activation, so an enabled button
        // gives 1 * 2 = 2 and a disabled one 0 * 2 = 0.
        QCOMPARE(calls, expected * 2);
        QCOMPARE(clicked.count(), expected * 2);
        QCOMPARE(button.objectName(), QStringLiteral("toggle-sidebar"));
        QCOMPARE(button.cursor().shape(), enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

    void tooltip_shows_its_text_when_the_pointer_rests() {
        ui::Button button(QStringLiteral("find"));
        button.set_icon(ui::IconName::Search);
        button.set_tooltip(QStringLiteral("Search (Ctrl+F)"));
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        const QPoint inside = button.rect().center();
        // The help event is sent directly, so the test does not depend on the hover delay or on
        // the real pointer position.
        QHelpEvent help(QEvent::ToolTip, inside, button.mapToGlobal(inside));
        QApplication::sendEvent(&button, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("Search (Ctrl+F)"));
        // Qt has one tooltip for the whole application, so it is dismissed here instead of being
        // left to later tests.
        QToolTip::hideText();
    }

    void icon_only_sizes_are_rem_squares_data() {
        QTest::addColumn<ui::ButtonSize>("size");
        QTest::addColumn<float>("side_rem");
        QTest::newRow("small") << ui::ButtonSize::Small << 1.5F;
        QTest::newRow("extra small") << ui::ButtonSize::ExtraSmall << 1.25F;
    }

    void icon_only_sizes_are_rem_squares() {
        QFETCH(ui::ButtonSize, size);
        QFETCH(float, side_rem);
        ui::Button button;
        button.set_icon(ui::IconName::Plus);
        button.set_size(size);
        // The expected side is rounded the same way for both dimensions; with a rem of 16 px, for
        // example, 1.5 rem would give 24 px.
        const int side = qRound(ui::rem_px(side_rem));
        QCOMPARE(button.sizeHint(), QSize(side, side));
        // A label makes it wider, never taller.
        button.set_label(QStringLiteral("EN"));
        QCOMPARE(button.sizeHint().height(), side);
        QVERIFY(button.sizeHint().width() > side);
    }
};

QTEST_MAIN(ButtonTest)
#include "ui_widgets_button.moc"
