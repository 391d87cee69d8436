/*
 * Exercises the list view's scrolling, hit testing and selection with generated rows. Positions
 * are compared through row_rect, which is in viewport coordinates, so a row's rectangle moves as
 * the list scrolls. That is also why clicks are sent to the viewport.
 */
#include <ui/list_item.h>

#include <QScrollBar>
#include <QTest>

#include <vector>

namespace {

// Builds predictable rows whose third field cycles through 12, 24, 36 and 48: for i = 5, 5 % 4 is
// 1, giving 12 + 12 = 24.
std::vector<ui::ListItem> rows(int count) {
    std::vector<ui::ListItem> items;
    for (int i = 0; i < count; ++i) {
        items.push_back(
            {i * 100, QStringLiteral("Heading %1").arg(i), 12.0F + 12.0F * (i % 4), false});
    }
    return items;
}

} // namespace

class ListItemTest : public QObject {
    Q_OBJECT
private slots:
    void reveal_scrolls_just_enough() {
        ui::ListView list(QStringLiteral("outline"));
        list.set_items(rows(1000));
        // The height is ten rows, so row 5 is in view at scroll position 0 while row 500 is far
        // below.
        list.resize(240, 10 * list.row_height());
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QScrollBar* bar = list.verticalScrollBar();
        list.reveal(5); // already visible
        QCOMPARE(bar->value(), 0);
        list.reveal(500);
        QVERIFY(list.viewport()->rect().contains(list.row_rect(500)));
        // Coming from above, the list stops as soon as the row fits, with its lower edge on the
        // viewport's lower edge.
        QCOMPARE(list.row_rect(500).bottom(), list.viewport()->rect().bottom());
        list.reveal(20); // above: aligned at the top
        QCOMPARE(list.row_rect(20).top(), 0);
        list.reveal(5000); // out of range: ignored
        QCOMPARE(list.row_rect(20).top(), 0);
    }

    void reveal_before_the_first_layout_waits_for_it() {
        ui::ListView list;
        list.set_items(rows(300));
        // The list has not been shown or given its size yet, so the request has to be remembered
        // and applied once the layout is known.
        list.reveal(250);
        list.resize(240, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QVERIFY(list.viewport()->rect().contains(list.row_rect(250)));
    }

    void click_reports_the_row_and_selection_is_exclusive() {
        ui::ListView list;
        list.set_items(rows(5));
        list.resize(240, 400);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        std::vector<std::size_t> clicks;
        list.set_on_click([&clicks](std::size_t index) { clicks.push_back(index); });
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.row_rect(3).center());
        // Below the last row nothing is hit.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(10, 390));
        QCOMPARE(clicks, std::vector<std::size_t>{3});
        list.set_selected(3);
        // Selecting row 1 must clear row 3, which the caller does not do itself.
        list.set_selected(1);
        QVERIFY(list.items()[1].selected);
        QVERIFY(!list.items()[3].selected);
    }
};

QTEST_MAIN(ListItemTest)
#include "ui_widgets_list_item.moc"
