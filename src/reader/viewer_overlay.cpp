/*
 * Draws the open diagram over the whole window and turns input on it into Reader calls. The
 * overlay keeps no zoom or drag state of its own: handlers and buttons report to the Reader, and
 * show_frame brings back the resulting viewer state, which paintEvent then draws. The Reader is
 * held weakly and locked for each call, so input that arrives after it is gone has no effect. The
 * toolbar sits in a full-width band that keeps pointer and wheel input from the canvas.
 */
#include "reader/viewer_overlay.h"

#include "reader/reader.h"
#include "reader/viewer.h"

#include <ui/button.h>
#include <ui/elided_label.h>
#include <ui/theme.h>
#include <ui/units.h>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

namespace orvane::reader {

namespace {

// Both are distances from the overlay's bottom edge in logical pixels: to the bottom of the hint
// line and to the bottom of the toolbar.
constexpr int kHintBottom = 64;
constexpr int kToolbarBottom = 16;

// The viewer's toolbar: a rounded, bordered row on the theme's background.
class ViewerToolbar : public QWidget {
public:
    explicit ViewerToolbar(QWidget* parent)
        : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1 px border on pixel centres, so its straight edges are
        // crisp and not cut off by the widget's edge.
        QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        float radius = ui::rem_px(0.5f);
        painter.setPen(QPen(ui::theme().color(ui::ColorName::Border), 1));
        painter.setBrush(ui::with_opacity(ui::theme().color(ui::ColorName::Background), 0.95f));
        painter.drawRoundedRect(frame, radius, radius);
    }
};

// The band that holds the toolbar: it takes pointer and wheel input so that the canvas under
// it does not, also left and right of the toolbar.
class OccludingRow : public QWidget {
public:
    explicit OccludingRow(QWidget* parent)
        : QWidget(parent) {
        // Stops mouse and wheel events at this row, even ones left unaccepted. A double click
        // needs no override below, since QWidget hands it to mousePressEvent.
        setAttribute(Qt::WA_NoMousePropagation);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
    // A drag that began on the canvas keeps the pointer grabbed there, so its release reaches
    // the canvas wherever the pointer is.
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }
};

ui::Button* viewer_button(const char* id, ui::IconName icon, QWidget* parent) {
    auto* button = new ui::Button(QString::fromLatin1(id), parent);
    button->set_icon(icon);
    button->set_size(ui::ButtonSize::Small);
    button->set_variant(ui::ButtonVariant::Ghost);
    return button;
}

ViewerPoint point_of(QPointF point) {
    return {float(point.x()), float(point.y())};
}

} // namespace

DiagramViewerOverlay::DiagramViewerOverlay(std::weak_ptr<Reader> reader, QWidget* parent)
    : QWidget(parent)
    , m_reader(std::move(reader)) {
    setObjectName("viewer-overlay");
    // Keys go to the focused widget, so the overlay must be able to take focus for Escape to reach
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setCursor(Qt::OpenHandCursor);

    m_toolbar_row = new OccludingRow(this);
    // Children inherit the cursor, and without this the toolbar would show the canvas's hand.
    m_toolbar_row->setCursor(Qt::ArrowCursor);
    auto* row = new QHBoxLayout(m_toolbar_row);
    row->setContentsMargins(0, 0, 0, 0);
    m_toolbar = new ViewerToolbar(m_toolbar_row);
    // Equal stretches on both sides keep the toolbar centred at its own width, while the row spans
    // the window.
    row->addStretch(1);
    row->addWidget(m_toolbar);
    row->addStretch(1);
    auto* buttons = new QHBoxLayout(m_toolbar);
    int quarter = int(std::lround(ui::rem_px(0.25f)));
    buttons->setContentsMargins(quarter, quarter, quarter, quarter);
    buttons->setSpacing(quarter);
    m_zoom_out = viewer_button("mermaid-zoom-out", ui::IconName::ZoomOut, m_toolbar);
    m_zoom_label = new ui::ElidedLabel(QString(), m_toolbar);
    // A fixed width keeps the buttons from shifting as the text changes between "10%" and "800%".
    m_zoom_label->setFixedWidth(56);
    m_zoom_label->set_text_size_rem(0.875f);
    m_zoom_label->set_alignment(Qt::AlignCenter);
    m_zoom_label->set_color(ui::ColorName::MutedForeground);
    m_zoom_in = viewer_button("mermaid-zoom-in", ui::IconName::ZoomIn, m_toolbar);
    m_fit = viewer_button("mermaid-fit", ui::IconName::Maximize, m_toolbar);
    m_close = viewer_button("mermaid-close", ui::IconName::X, m_toolbar);
    for (QWidget* child :
         std::initializer_list<QWidget*>{m_zoom_out, m_zoom_label, m_zoom_in, m_fit, m_close})
        buttons->addWidget(child);

    // Connects a button to a Reader method. The callback copies the weak pointer instead of
    // capturing the overlay, and lock() keeps the Reader alive until the call returns.
    auto wire = [this](ui::Button* button, void (Reader::*method)()) {
        button->set_on_click([weak = m_reader, method] {
            if (auto reader = weak.lock())
                ((*reader).*method)();
        });
    };
    wire(m_zoom_out, &Reader::viewer_zoom_out);
    wire(m_zoom_in, &Reader::viewer_zoom_in);
    wire(m_fit, &Reader::viewer_fit);
    wire(m_close, &Reader::close_viewer);
    // Stays hidden until the first show_frame.
    hide();
}

void DiagramViewerOverlay::show_frame(const MermaidViewer& viewer, ui::RasterPtr raster,
                                      const QString& hint, const QString& zoom_out_tip,
                                      const QString& zoom_in_tip, const QString& fit_tip,
                                      const QString& close_tip) {
    // The overlay follows its parent's size here, frame by frame, and not through a layout.
    if (parentWidget() && geometry() != parentWidget()->rect())
        setGeometry(parentWidget()->rect());
    m_raster = std::move(raster);
    // The box depends on the viewer's geometry alone, not on the raster's pixels: a 300 x 200
    // diagram at zoom 2 takes 600 x 400 whichever raster was chosen.
    m_image_box = QRectF(viewer.offset.x, viewer.offset.y, viewer.zoom * viewer.size.x,
                         viewer.zoom * viewer.size.y);
    m_hint = hint;
    // Diagrams are drawn without a background of their own; on the dark overlay their lines
    // and texts need the page colour of the theme they were drawn for.
    m_backdrop = (viewer.dark ? ui::dark_colors() : ui::light_colors())[ui::ColorName::Background];
    m_zoom_out->set_tooltip(zoom_out_tip);
    m_zoom_in->set_tooltip(zoom_in_tip);
    m_fit->set_tooltip(fit_tip);
    m_close->set_tooltip(close_tip);
    m_zoom_label->set_text(QString::fromStdString(viewer_zoom_text(viewer.zoom)));
    setCursor(viewer.drag ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    // Raised only when it goes from hidden to visible, to lie above its siblings; later frames
    // leave the stacking order alone.
    if (!isVisible()) {
        show();
        raise();
    }
    // Needed without a resize too, because the row's height follows the toolbar's current size
    // hint.
    place_toolbar();
    update();
}

void DiagramViewerOverlay::place_toolbar() {
    int height = m_toolbar->sizeHint().height();
    // In an overlay 800 high, a toolbar of height 32 starts at 800 - 16 - 32 = 752.
    m_toolbar_row->setGeometry(0, this->height() - kToolbarBottom - height, width(), height);
}

// Tests the whole band, including the empty parts beside the toolbar. The point is rounded to
// whole pixels first.
bool DiagramViewerOverlay::over_toolbar_row(QPointF point) const {
    return m_toolbar_row->geometry().contains(point.toPoint());
}

void DiagramViewerOverlay::resizeEvent(QResizeEvent*) {
    place_toolbar();
}

void DiagramViewerOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.86f));
    // Without a raster only the dark cover and the hint are drawn.
    if (m_raster) {
        painter.fillRect(m_image_box, m_backdrop);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Stretches the whole raster over the box, so one made for another zoom still lands in the
        // right place, only softer or finer.
        painter.drawPixmap(m_image_box, ui::raster_pixmap(*m_raster),
                           QRectF(0, 0, m_raster->width(), m_raster->height()));
    }
    QFont font = painter.font();
    font.setPixelSize(int(std::lround(ui::rem_px(0.75f))));
    painter.setFont(font);
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.75f));
    QFontMetrics metrics(font);
    QRect hint(0, height() - kHintBottom - metrics.height(), width(), metrics.height());
    painter.drawText(hint, Qt::AlignHCenter | Qt::AlignVCenter, m_hint);
}

void DiagramViewerOverlay::keyPressEvent(QKeyEvent* event) {
    // Accepted for every key, because Qt would offer an ignored one to the parent widget.
    event->accept();
    if (event->key() == Qt::Key_Escape)
        if (auto reader = m_reader.lock())
            reader->close_viewer();
}

void DiagramViewerOverlay::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // Other buttons are swallowed without effect, so they do not reach the widgets beneath.
    if (event->button() != Qt::LeftButton)
        return;
    if (auto reader = m_reader.lock())
        reader->viewer_mouse_down(point_of(event->position()), 1);
}

// Qt sends this in place of the second press, so the Reader first gets a press with count 1 and
// then one with count 2, the count on which MermaidViewer::press fits the diagram again.
void DiagramViewerOverlay::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    if (auto reader = m_reader.lock())
        reader->viewer_mouse_down(point_of(event->position()), 2);
}

// A drag that crosses the band pauses there. The first move outside catches up at once, since
// MermaidViewer::move works from the drag's start.
void DiagramViewerOverlay::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    // While the pointer is over the toolbar's band the diagram does not follow it.
    if (over_toolbar_row(event->position()))
        return;
    if (auto reader = m_reader.lock())
        reader->viewer_mouse_move(point_of(event->position()));
}

// Unlike a move, a release is not tested against the band; otherwise a drag let go over the
// toolbar would never end.
void DiagramViewerOverlay::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    if (auto reader = m_reader.lock())
        reader->viewer_mouse_up();
}

void DiagramViewerOverlay::wheelEvent(QWheelEvent* event) {
    event->accept();
    if (over_toolbar_row(event->position()))
        return;
    // Touchpads may report exact pixels, while an ordinary mouse wheel leaves pixelDelta null and
    // gives only angles.
    bool pixels = !event->pixelDelta().isNull();
    // One notch is 120 angle units, so 120 / 40 = 3 lines, which viewer_wheel_steps turns into 1
    // step and viewer_wheel_zoom into a factor of 1.1. A pixel delta of 50 gives half a step.
    float delta = pixels ? float(event->pixelDelta().y()) : float(event->angleDelta().y()) / 40.0f;
    if (auto reader = m_reader.lock())
        reader->viewer_wheel(point_of(event->position()), viewer_wheel_steps(delta, pixels));
}

} // namespace orvane::reader
