/*
 * Tests how a two-panel group shares its width. The sidebar has a preferred width and a range, and
 * the document panel takes what is left, so the two add up to the group's width unless the
 * sidebar's minimum alone exceeds it. A small fixture builds the group, shows it and simulates
 * dragging; the tests then resize, hide or drag and compare widths in whole pixels.
 */
#include <ui/resizable_group.h>

#include <QTest>

namespace {

// Sets up a 1200 px wide group with a 280 px sidebar limited to 200 to 480 px. `fixed` chooses
// whether the sidebar keeps its pixels or its share when the group is resized.
struct Group {
    ui::ResizableGroup group{QStringLiteral("main")};
    int sidebar = -1;
    int document = -1;

    explicit Group(bool fixed) {
        ui::PanelOptions options;
        options.initial_width_px = 280.0F;
        options.min_width_px = 200.0F;
        options.max_width_px = 480.0F;
        options.fixed = fixed;
        sidebar = group.add_panel(new QWidget, options);
        document = group.add_panel(new QWidget);
        group.resize(1200, 600);
        group.show();
    }

    // Drags the handle after the sidebar by `dx` logical px.
    void drag(int dx) {
        QWidget* handle = group.handle_after(sidebar);
        QVERIFY(handle != nullptr);
        const QPoint start = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        // The move is built by hand to carry the state of a drag: no button changed, but the left
        // one is held down.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(dx, 0)),
                         handle->mapToGlobal(QPointF(start + QPoint(dx, 0))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(dx, 0));
    }
};

} // namespace

class ResizableGroupTest : public QObject {
    Q_OBJECT
private slots:
    // Each width is 280 + dx limited to the range: 280 + 500 = 780 becomes 480, and 280 - 200 = 80
    // becomes 200.
    void dragging_stays_within_the_width_range_data() {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("width");
        QTest::newRow("wider") << 100 << 380;
        QTest::newRow("past the maximum") << 500 << 480;
        QTest::newRow("narrower") << -50 << 230;
        QTest::newRow("past the minimum") << -200 << 200;
    }

    void dragging_stays_within_the_width_range() {
        QFETCH(int, dx);
        QFETCH(int, width);
        Group g(true);
        QVERIFY(QTest::qWaitForWindowExposed(&g.group));
        QCOMPARE(g.group.panel_width(g.sidebar), 280);
        g.drag(dx);
        QCOMPARE(g.group.panel_width(g.sidebar), width);
        QCOMPARE(g.group.panel_width(g.document), 1200 - width);
    }

    void fixed_width_survives_window_resizes_and_hiding() {
        Group g(true);
        QVERIFY(QTest::qWaitForWindowExposed(&g.group));
        // Makes the width 320, so the checks below show that the dragged width is kept and not the
        // initial 280.
        g.drag(40);
        for (const int window_width : {900, 1600, 720}) {
            g.group.resize(window_width, 600);
            QCOMPARE(g.group.panel_width(g.sidebar), 320);
            QCOMPARE(g.group.panel_width(g.document), window_width - 320);
        }
        g.group.set_panel_shown(g.sidebar, false);
        QCOMPARE(g.group.panel_width(g.sidebar), 0);
        QCOMPARE(g.group.panel_width(g.document), 720);
        // A hidden panel has no handle, so callers must expect null here.
        QVERIFY(g.group.handle_after(g.sidebar) == nullptr);
        g.group.set_panel_shown(g.sidebar, true);
        QCOMPARE(g.group.panel_width(g.sidebar), 320);
    }

    void width_set_before_the_first_layout_is_kept() {
        // A child widget starts out tiny, long before the window lays it out.
        QWidget window;
        auto* group = new ui::ResizableGroup(QStringLiteral("main"), &window);
        ui::PanelOptions options;
        options.initial_width_px = 280.0F;
        options.min_width_px = 200.0F;
        options.max_width_px = 480.0F;
        options.fixed = true;
        const int sidebar = group->add_panel(new QWidget, options);
        group->add_panel(new QWidget);
        group->set_panel_width(sidebar, 400.0F);
        window.resize(1000, 600);
        // The window has no layout object, so the group is sized by hand.
        group->resize(1000, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(group->panel_width(sidebar), 400);
    }

    void unfixed_width_scales_with_the_group_within_its_range() {
        Group g(false);
        QVERIFY(QTest::qWaitForWindowExposed(&g.group));
        g.group.resize(1500, 600);
        // The sidebar keeps its share of the group: 280 / 1200 * 1500 = 350. At 600 px that share
        // would be 140, which the minimum raises to 200.
        QCOMPARE(g.group.panel_width(g.sidebar), 350);
        g.group.resize(600, 600);
        QCOMPARE(g.group.panel_width(g.sidebar), 200);
    }

    void too_narrow_a_group_gives_way_down_to_the_minimum() {
        Group g(true);
        QVERIFY(QTest::qWaitForWindowExposed(&g.group));
        g.group.resize(150, 600);
        QCOMPARE(g.group.panel_width(g.sidebar), 200);
        // The sidebar stops at its minimum of 200 even though the group is only 150 wide, leaving
        // the document nothing.
        QCOMPARE(g.group.panel_width(g.document), 0);
        g.group.resize(1000, 600);
        // The squeeze is temporary: the preferred 280 is remembered and returns when there is
        // room.
        QCOMPARE(g.group.panel_width(g.sidebar), 280);
    }
};

QTEST_MAIN(ResizableGroupTest)
#include "ui_widgets_resizable_group.moc"
