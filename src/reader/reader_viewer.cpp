// The full-screen diagram viewer: opening a clicked diagram, choosing its raster each frame,
// and the overlay's input.

#include "reader/reader.h"

#include "plugins/diagram_raster.h"
#include "reader/reader_widgets.h"
#include "reader/viewer_overlay.h"

namespace orvane::reader {

namespace {

QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

// The callback is handed to the diagram renderer with the view's config. Holding the Reader weakly
// avoids keeping it alive from there, and a click after it is gone does nothing.
plugins::OpenViewerCallback Reader::make_open_viewer_callback() {
    return std::make_shared<const std::function<void(const std::string&)>>(
        [weak = weak_from_this()](const std::string& source) {
            if (auto reader = weak.lock())
                reader->set_pending_diagram(source);
        });
}

// Only records the request; viewer_step() draws the diagram during the next render().
void Reader::set_pending_diagram(std::string diagram_source) {
    pending_diagram = std::move(diagram_source);
    request_redraw();
}

QSizeF Reader::viewport() const {
    QWidget* root = m_widgets->root;
    return root ? QSizeF(root->size()) : QSizeF();
}

// Runs at the start of each render(): first opens a requested diagram, then hides the overlay or
// gives it a fresh frame.
void Reader::viewer_step() {
    ReaderWidgets& w = *m_widgets;
    if (auto requested = std::exchange(pending_diagram, std::nullopt)) {
        bool dark = ui::theme().is_dark();
        auto raster = plugins::rasterize_diagram(*requested, dark);
        // A diagram that cannot be drawn or has no area opens nothing; a viewer that is already
        // open stays.
        if (raster && raster->width > 0 && raster->height > 0) {
            MermaidViewer opened;
            opened.source = std::move(*requested);
            opened.base_raster = raster->image;
            opened.size = {raster->width, raster->height};
            // Kept with the viewer so that later rasters use the same light or dark look as the
            // first one, even if the theme changes meanwhile.
            opened.dark = dark;
            QSizeF size = viewport();
            opened.fit_to_viewport(float(size.width()), float(size.height()));
            viewer = std::move(opened);
            // Created at the first diagram and reused afterwards; closing only hides it. The root
            // widget is its parent.
            if (!w.viewer_overlay)
                w.viewer_overlay = new DiagramViewerOverlay(weak_from_this(), w.root);
            w.viewer_overlay->setGeometry(w.root->rect());
            w.viewer_overlay->show();
            w.viewer_overlay->raise();
            // The overlay takes the keyboard focus here; close_viewer() gives it back to the
            // reader.
            w.viewer_overlay->setFocus(Qt::OtherFocusReason);
        }
    }
    if (!viewer) {
        if (w.viewer_overlay)
            w.viewer_overlay->hide();
        return;
    }
    float scale = float(w.root->devicePixelRatioF());
    // The callback lets the viewer ask for a raster of another pixel width. The device pixel ratio
    // is passed in so that it can allow for dense screens.
    ui::RasterPtr raster = viewer->raster_for_frame(scale, [this](std::uint32_t width_px) {
        return plugins::rasterize_diagram_at_width(viewer->source, viewer->dark, width_px);
    });
    auto text = [this](TextKey key) { return qtext(ui_text(key, language)); };
    w.viewer_overlay->show_frame(*viewer, raster, text(TextKey::ViewerHint),
                                 text(TextKey::ViewerZoomOutTip), text(TextKey::ViewerZoomInTip),
                                 text(TextKey::ViewerFitTip), text(TextKey::ViewerCloseTip));
}

void Reader::viewer_zoom_out() {
    // 0.8 is the inverse of the 1.25 used for zooming in, so one step out and one step in lead
    // back to the start: 1.0, 0.8, 1.0.
    viewer_zoom_by(0.8f);
}

void Reader::viewer_zoom_in() {
    viewer_zoom_by(1.25f);
}

// Zooms about the centre of the whole window, not of the area above the viewer's toolbar.
void Reader::viewer_zoom_by(float factor) {
    if (!viewer)
        return;
    QSizeF size = viewport();
    viewer->zoom_about({float(size.width()) * 0.5f, float(size.height()) * 0.5f},
                       viewer->zoom * factor);
    request_redraw();
}

void Reader::viewer_fit() {
    if (!viewer)
        return;
    QSizeF size = viewport();
    viewer->fit_to_viewport(float(size.width()), float(size.height()));
    // Fitting sets a new position, so a drag begun from the old one is dropped.
    viewer->drag.reset();
    request_redraw();
}

// Does nothing when no viewer is open, so the focus is not moved needlessly.
void Reader::close_viewer() {
    if (!viewer)
        return;
    viewer.reset();
    // Hidden at once rather than at the next render(), before the focus goes back to the reader.
    if (m_widgets->viewer_overlay)
        m_widgets->viewer_overlay->hide();
    focus_reader();
    request_redraw();
}

void Reader::viewer_wheel(ViewerPoint pointer, float steps) {
    if (!viewer || steps == 0.0f)
        return;
    viewer->zoom_about(pointer, viewer_wheel_zoom(viewer->zoom, steps));
    request_redraw();
}

void Reader::viewer_mouse_down(ViewerPoint pointer, int click_count) {
    if (!viewer)
        return;
    QSizeF size = viewport();
    // press(), like move() and release() below, reports whether a redraw is needed; mouse events
    // without effect cost no frame.
    if (viewer->press(pointer, click_count, float(size.width()), float(size.height())))
        request_redraw();
}

void Reader::viewer_mouse_move(ViewerPoint pointer) {
    if (viewer && viewer->move(pointer))
        request_redraw();
}

void Reader::viewer_mouse_up() {
    if (viewer && viewer->release())
        request_redraw();
}

} // namespace orvane::reader
