/*
 * Runs an element tree inside a real ElementHost widget and drives it with simulated mouse input.
 * It checks that hover reaches the painted pixels and the cursor, and that a click needs a left
 * press and release on the same target. The window has to be exposed before the pointer moves.
 */
#include <ui/element.h>

#include <QTest>

namespace {

// The click handler captures the scene by reference, so a built scene must stay where it is and
// outlive its elements.
struct Scene {
    ui::ElementPtr root;
    ui::ElementPtr badge;
    int clicks = 0;
    QPointF last_click;
};

// A clickable figure (200x100 content) with a red badge shown only while it is hovered.
void build(Scene& scene) {
    scene.root = ui::make_box();
    scene.root->group = "figure";
    scene.root->cursor = Qt::PointingHandCursor;
    scene.root->on_click = [&scene](const ui::ClickEvent& click) {
        ++scene.clicks;
        scene.last_click = click.position;
    };
    ui::ElementPtr content = ui::make_box();
    // Only the height is fixed; the content takes the host's width.
    content->height = 100;
    scene.root->children.push_back(content);
    scene.badge = ui::make_box();
    scene.badge->width = 20;
    scene.badge->height = 20;
    scene.badge->background = QColor(Qt::red);
    scene.badge->shown_while_group = "figure";
    scene.root->overlays.push_back({ui::Inset{8.0f, 8.0f, {}, {}}, scene.badge});
}

} // namespace

class ElementHostTest : public QObject {
    Q_OBJECT
private slots:
    void hover_cursor_and_click_follow_the_pointer() {
        Scene scene;
        build(scene);
        QWidget window;
        window.resize(300, 160);
        auto* host = new ui::ElementHost(&window);
        host->set_element(scene.root);
        // The host gets 100 of the window's 160 px, which leaves free space below it for positions
        // outside.
        host->setGeometry(0, 0, 300, host->heightForWidth(300));
        QCOMPARE(host->height(), 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The centre of the 20 px badge, 8 px in from the top and right: x = 282, y = 18.
        const QPoint badge_pixel(300 - 8 - 10, 18);
        QTest::mouseMove(host, QPoint(290, 150)); // outside the host
        QVERIFY(host->grab().toImage().pixelColor(badge_pixel) != QColor(Qt::red));

        QTest::mouseMove(host, QPoint(40, 40));
        QTRY_COMPARE(host->grab().toImage().pixelColor(badge_pixel), QColor(Qt::red));
        QCOMPARE(host->cursor().shape(), Qt::PointingHandCursor);

        QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(40, 30));
        QCOMPARE(scene.clicks, 1);
        QCOMPARE(scene.last_click, QPointF(40, 30));

        // A press that ends elsewhere (off the figure) is no click; nor is the right button.
        QTest::mousePress(host, Qt::LeftButton, {}, QPoint(40, 30));
        // At y = 130 the release lies below the host's 100 px height.
        QTest::mouseRelease(host, Qt::LeftButton, {}, QPoint(40, 130));
        QTest::mouseClick(host, Qt::RightButton, {}, QPoint(40, 30));
        QCOMPARE(scene.clicks, 1);
    }
};

QTEST_MAIN(ElementHostTest)
#include "ui_core_element_host.moc"
