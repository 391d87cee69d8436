// The prefix sums behind the view's scroll positions: tops and the item at a height stay
// right while single heights change, also with empty (zero-height) items.

#include "../src/height_index.h"

#include <QTest>

#include <random>

using mdview::HeightIndex;

// Qt Test runs each private slot as a separate test.
class HeightIndexTest : public QObject {
    Q_OBJECT
private slots:
    void tops_and_lookups_follow_changes();
    void matches_a_linear_scan_after_random_changes();
};

void HeightIndexTest::tops_and_lookups_follow_changes() {
    HeightIndex index;
    // The tops are the sums of the heights before each item: 0, 10, 10 and 30.
    index.assign({10, 0, 20, 5});
    QCOMPARE(index.total(), 35.0);
    QCOMPARE(index.top(0), 0.0);
    QCOMPARE(index.top(3), 30.0);
    // One index past the last item is allowed and gives the total.
    QCOMPARE(index.top(4), 35.0);
    // Heights below 0 give the first item and those past the end the last one.
    struct Case {
        double y;
        std::size_t item;
    };
    // A zero-height item is never the one found at a height.
    for (const Case c : {Case{-5, 0}, Case{0, 0}, Case{9.9, 0}, Case{10, 2}, Case{29.9, 2},
                         Case{30, 3}, Case{34, 3}, Case{100, 3}}) {
        QCOMPARE(index.item_at(c.y), c.item);
    }
    index.set_height(1, 7);
    // The heights are now 10, 7, 20, 5, so every top after item 1 moves down by 7.
    QCOMPARE(index.top(2), 17.0);
    QCOMPARE(index.item_at(12), std::size_t(1));
    QCOMPARE(index.total(), 42.0);

    HeightIndex empty;
    empty.assign({});
    // Returns 0 although there is no item 0, so callers must check for emptiness themselves.
    QCOMPARE(empty.item_at(10), std::size_t(0));
    QCOMPARE(empty.total(), 0.0);
}

void HeightIndexTest::matches_a_linear_scan_after_random_changes() {
    std::mt19937 random(7);
    std::vector<float> heights(1000);
    for (float& h : heights)
        h = float(random() % 50);
    HeightIndex index;
    index.assign(heights);
    for (int step = 0; step < 2000; ++step) {
        const std::size_t i = random() % heights.size();
        // Whole numbers below 50 add up exactly, so both sides can be compared without a
        // tolerance.
        heights[i] = float(random() % 50);
        index.set_height(i, heights[i]);
        const double y = double(random() % 25000);
        double top = 0;
        std::size_t expected = heights.size() - 1;
        for (std::size_t k = 0; k < heights.size(); ++k) {
            // Strictly less, which passes over zero-height items and gives a boundary to the item
            // below it.
            if (y < top + heights[k]) {
                expected = k;
                break;
            }
            top += heights[k];
        }
        if (y < index.total())
            QCOMPARE(index.item_at(y), expected);
    }
}

QTEST_MAIN(HeightIndexTest)
#include "mdview_view_height_index.moc"
