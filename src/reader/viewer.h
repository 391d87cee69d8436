#pragma once

// The full-screen diagram viewer's state and geometry: fitting, zooming about a point, the
// wheel rule and the choice of raster for a frame. The Reader owns one while it is open.

#include <ui/svg_image.h>

#include <QPointF>
#include <QSizeF>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane::reader {

constexpr float kViewerMinZoom = 0.1f;
constexpr float kViewerMaxZoom = 8.0f;
constexpr float kViewerMargin = 48.0f;     // kept free around a fitted diagram, both sides together
constexpr float kViewerBottomBand = 96.0f; // where the viewer's toolbar and hint sit
constexpr std::uint32_t kViewerMaxRasterWidth = 6000;
constexpr std::size_t kViewerMaxExtraRasters = 6;

struct ViewerPoint {
    float x = 0;
    float y = 0;
    friend constexpr bool operator==(ViewerPoint, ViewerPoint) = default;
};

struct ViewerDrag {
    ViewerPoint pointer_at_start;
    ViewerPoint offset_at_start;
};

// Makes a raster `width_px` pixels wide, or nothing when it cannot.
using RasterAtWidth = std::function<ui::RasterPtr(std::uint32_t width_px)>;

struct MermaidViewer {
    std::string source;
    ui::RasterPtr base_raster;
    std::vector<std::pair<std::uint32_t, ui::RasterPtr>> raster_cache; // oldest first
    ViewerPoint size;                                                  // the diagram in logical px
    ViewerPoint offset; // its top-left corner in the window
    std::optional<ViewerDrag> drag;
    float zoom = 1.0f;
    bool dark = false;

    // Fits the diagram into a viewport of (width, height) logical px, centred above the band.
    void fit_to_viewport(float viewport_width, float viewport_height);
    // Zooms to `proposed` (clamped) keeping the diagram point under `anchor` in place.
    void zoom_about(ViewerPoint anchor, float proposed);
    // The raster to draw at `scale` device px per logical px: the base raster while it covers
    // the on-screen width, else one made at that width (kept, first in first out).
    ui::RasterPtr raster_for_frame(float scale, const RasterAtWidth& make_raster);

    // Pointer input; each returns whether the state changed and needs a redraw.
    bool press(ViewerPoint pointer, int click_count, float viewport_width, float viewport_height);
    bool move(ViewerPoint pointer);
    bool release();
};

// The wheel's zoom exponent: pixel deltas per 100, line deltas per 3; 0 means no zoom.
float viewer_wheel_steps(float delta, bool delta_in_pixels);
// The zoom a wheel turn of `steps` proposes from `zoom`.
float viewer_wheel_zoom(float zoom, float steps);

// The viewer's zoom label: zoom x 100 as a whole number and "%".
std::string viewer_zoom_text(float zoom);

} // namespace orvane::reader
