// The full-screen diagram viewer: opened by a click on a diagram, panned, fitted and closed.

#include "reader_fixture.h"

#include "reader/viewer_overlay.h"

#include <QLineEdit>
#include <QWheelEvent>

using namespace orvane;
using namespace orvane::reader;
using namespace orvane::reader::testing;

namespace {

const char* const kDocument =
    "```mermaid\nflowchart LR\n    A[Open] --> B[Read] --> C[Close]\n```\n\n"
    "Text below the diagram.\n";

} // namespace

class ReaderViewerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("LANGUAGE", "en_US"); }

    void clickOpensPansFitsAndCloses() {
        QTemporaryDir dir;
        auto path = write_file(dir, "diagram.md", kDocument);
        ReaderHarness harness({path.string()});
        Reader& reader = harness.reader();
        harness.frames(3);

        // The figure sits at the top left of the document, inside the padding.
        QTest::mouseClick(reader.view, Qt::LeftButton, {}, QPoint(60, 50));
        harness.frames(3);
        QVERIFY(reader.viewer);
        auto* overlay = harness.widgets().viewer_overlay;
        QVERIFY(overlay && overlay->isVisible());
        QCOMPARE(QApplication::focusWidget(), overlay);
        QSizeF viewport = harness.widgets().root->size();
        MermaidViewer fitted = *reader.viewer;
        fitted.fit_to_viewport(float(viewport.width()), float(viewport.height()));
        QCOMPARE(reader.viewer->zoom, fitted.zoom);

        // A drag moves the diagram by exactly the pointer's movement.
        ViewerPoint start = reader.viewer->offset;
        QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(300, 300));
        QMouseEvent move(QEvent::MouseMove, QPointF(340, 275),
                         overlay->mapToGlobal(QPointF(340, 275)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(overlay, &move);
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(340, 275));
        harness.frames();
        // The offset at the drag's start plus the pointer, less the pointer at the start.
        QCOMPARE(reader.viewer->offset,
                 (ViewerPoint{(start.x + 340.0f) - 300.0f, (start.y + 275.0f) - 300.0f}));
        QVERIFY(!reader.viewer->drag);

        // The wheel zooms the diagram and never scrolls the document beneath.
        double scrolled = reader.view->scroll_position();
        float zoom = reader.viewer->zoom;
        QWheelEvent wheel(QPointF(400, 300), overlay->mapToGlobal(QPointF(400, 300)), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(overlay, &wheel);
        harness.frames();
        QVERIFY(reader.viewer->zoom > zoom);
        QCOMPARE(reader.view->scroll_position(), scrolled);

        // A double click fits again; Escape closes and gives the focus back to the Reader.
        QTest::mouseDClick(overlay, Qt::LeftButton, {}, QPoint(300, 300));
        harness.frames();
        QCOMPARE(reader.viewer->zoom, fitted.zoom);
        QTest::keyClick(overlay, Qt::Key_Escape, Qt::ShiftModifier);
        harness.frames();
        QVERIFY(!reader.viewer);
        QVERIFY(!overlay->isVisible());
        QCOMPARE(QApplication::focusWidget(), harness.widgets().root);
    }

    void buttonsZoomAboutTheCentreWithinTheLimits() {
        QTemporaryDir dir;
        auto path = write_file(dir, "diagram.md", kDocument);
        ReaderHarness harness({path.string()});
        Reader& reader = harness.reader();
        reader.set_pending_diagram("flowchart LR\n    A --> B\n");
        harness.frames();
        QVERIFY(reader.viewer);
        reader.viewer->zoom = 8.0f;
        ViewerPoint offset = reader.viewer->offset;
        reader.viewer_zoom_in();
        QCOMPARE(reader.viewer->zoom, 8.0f);
        QCOMPARE(reader.viewer->offset, offset);
        harness.frames();
        QCOMPARE(
            harness.widgets().viewer_overlay->findChild<QWidget*>("mermaid-zoom-in")->toolTip(),
            QString("Zoom in"));
        reader.viewer_zoom_out();
        QCOMPARE(reader.viewer->zoom, 6.4f);

        // A diagram that does not render opens nothing and keeps the open viewer.
        std::string shown = reader.viewer->source;
        reader.set_pending_diagram("notADiagram\n");
        harness.frames();
        QVERIFY(reader.viewer);
        QCOMPARE(reader.viewer->source, shown);
        reader.close_viewer();
        reader.close_viewer();
        QVERIFY(!reader.viewer);
    }

    void toolbarBandTakesNoCanvasInput() {
        QTemporaryDir dir;
        auto path = write_file(dir, "diagram.md", kDocument);
        ReaderHarness harness({path.string()});
        Reader& reader = harness.reader();
        // Of two requests before a frame only the later one opens.
        reader.set_pending_diagram("flowchart LR\n    A --> B\n");
        reader.set_pending_diagram("flowchart LR\n    C --> D\n");
        harness.frames();
        QCOMPARE(reader.viewer->source, std::string("flowchart LR\n    C --> D\n"));
        auto* overlay = harness.widgets().viewer_overlay;
        QWidget* band = overlay->toolbar_row();
        // Left of the toolbar, inside the band that spans the whole width.
        QPoint at(band->x() + 10, band->y() + band->height() / 2);
        float zoom = reader.viewer->zoom;
        ViewerPoint offset = reader.viewer->offset;
        QWheelEvent wheel(band->mapFrom(overlay, QPointF(at)), overlay->mapToGlobal(QPointF(at)),
                          QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(band, &wheel);
        QTest::mousePress(band, Qt::LeftButton, {}, band->mapFrom(overlay, at));
        harness.frames();
        QCOMPARE(reader.viewer->zoom, zoom);
        QCOMPARE(reader.viewer->offset, offset);
        QVERIFY(!reader.viewer->drag);
        QTest::mouseRelease(band, Qt::LeftButton, {}, band->mapFrom(overlay, at));

        // Escape while another element has the focus does not reach the viewer.
        reader.show_search();
        harness.frames();
        QTest::keyClick(reader.search_input->line_edit(), Qt::Key_Escape);
        QVERIFY(reader.viewer);
        harness.widgets().viewer_overlay->findChild<ui::Button*>("mermaid-close")->click();
        harness.frames();
        QVERIFY(!reader.viewer);
        QCOMPARE(QApplication::focusWidget(), harness.widgets().root);
    }
};

QTEST_MAIN(ReaderViewerTest)
#include "reader_viewer_test.moc"
