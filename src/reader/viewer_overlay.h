#pragma once

// The full-screen diagram viewer's overlay: it covers the whole window, takes every pointer and
// wheel event so nothing beneath is hovered or scrolled, draws the chosen raster in its image
// box, and carries the hint and the viewer's toolbar.

#include <ui/svg_image.h>

#include <QPointF>
#include <QWidget>

#include <memory>

namespace ui {
class Button;
class ElidedLabel;
} // namespace ui

namespace orvane::reader {

class Reader;
struct MermaidViewer;

class DiagramViewerOverlay : public QWidget {
public:
    DiagramViewerOverlay(std::weak_ptr<Reader> reader, QWidget* parent);

    // Brings the overlay in line with the open viewer for this frame.
    void show_frame(const MermaidViewer& viewer, ui::RasterPtr raster, const QString& hint,
                    const QString& zoom_out_tip, const QString& zoom_in_tip, const QString& fit_tip,
                    const QString& close_tip);

    QRectF image_box() const { return m_image_box; }
    QWidget* toolbar_row() const { return m_toolbar_row; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void place_toolbar();
    bool over_toolbar_row(QPointF point) const;

    std::weak_ptr<Reader> m_reader;
    ui::RasterPtr m_raster;
    QRectF m_image_box;
    QString m_hint;
    QColor m_backdrop;
    QWidget* m_toolbar_row = nullptr;
    QWidget* m_toolbar = nullptr;
    ui::Button* m_zoom_out = nullptr;
    ui::ElidedLabel* m_zoom_label = nullptr;
    ui::Button* m_zoom_in = nullptr;
    ui::Button* m_fit = nullptr;
    ui::Button* m_close = nullptr;
};

} // namespace orvane::reader
