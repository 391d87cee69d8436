/*
 * Computes where and how large an open diagram is drawn, and picks a raster sharp enough for that
 * size. Fitting, zooming and dragging all change the shared offset and zoom; a diagram point p
 * appears in the window at offset + zoom * p. size must be set before fitting, as it is the
 * divisor there.
 */
#include "reader/viewer.h"

#include <algorithm>
#include <cmath>

namespace orvane::reader {

namespace {

float clamp_zoom(float zoom) {
    return std::min(std::max(zoom, kViewerMinZoom), kViewerMaxZoom);
}

// std::max alone would let a NaN first argument through, so NaN is turned into 1 explicitly.
float at_least_one(float value) {
    return std::isnan(value) ? 1.0f : std::max(value, 1.0f);
}

} // namespace

void MermaidViewer::fit_to_viewport(float viewport_width, float viewport_height) {
    float available_width = at_least_one(viewport_width - kViewerMargin);
    float available_height = at_least_one(viewport_height - kViewerMargin - kViewerBottomBand);
    float rx = available_width / size.x;
    float ry = available_height / size.y;
    // The tighter side decides. In a 1048 x 944 viewport 1000 x 800 is free, so a 500 x 800
    // diagram gets min(2, 1) = 1 and the offset (274, 24). A NaN ratio gives way to the other one.
    float fitted = std::isnan(rx) ? ry : std::isnan(ry) ? rx : std::min(rx, ry);
    zoom = clamp_zoom(fitted);
    offset = {(viewport_width - zoom * size.x) * 0.5f,
              (viewport_height - kViewerBottomBand - zoom * size.y) * 0.5f};
}

void MermaidViewer::zoom_about(ViewerPoint anchor, float proposed) {
    float next = clamp_zoom(proposed);
    // Taken from the clamped zoom, so at a limit the ratio is 1 and the offset stays. With anchor
    // x 100, offset 40 and zoom going from 1 to 2, the offset becomes 100 - 2 * 60 = -20, and
    // diagram point 60 is still at 100.
    float ratio = next / zoom;
    offset = {anchor.x - ratio * (anchor.x - offset.x), anchor.y - ratio * (anchor.y - offset.y)};
    zoom = next;
}

ui::RasterPtr MermaidViewer::raster_for_frame(float scale, const RasterAtWidth& make_raster) {
    float needed = std::ceil(scale * (size.x * zoom));
    needed = at_least_one(needed);
    // Capped while still a float, because converting one beyond the integer's range is undefined.
    auto width = static_cast<std::uint32_t>(std::min(needed, float(kViewerMaxRasterWidth)));
    std::uint32_t base_width = base_raster ? std::uint32_t(base_raster->width()) : 0;
    if (width <= base_width)
        return base_raster;
    for (const auto& [cached_width, raster] : raster_cache)
        if (cached_width == width)
            return raster;
    // A failed attempt is not cached, so the next frame that needs this width tries again.
    ui::RasterPtr made = make_raster ? make_raster(width) : nullptr;
    if (!made)
        return base_raster;
    if (raster_cache.size() >= kViewerMaxExtraRasters)
        raster_cache.erase(raster_cache.begin());
    raster_cache.emplace_back(width, made);
    return made;
}

bool MermaidViewer::press(ViewerPoint pointer, int click_count, float viewport_width,
                          float viewport_height) {
    if (click_count == 2) {
        fit_to_viewport(viewport_width, viewport_height);
        drag.reset();
    } else {
        drag = ViewerDrag{pointer, offset};
    }
    return true;
}

bool MermaidViewer::move(ViewerPoint pointer) {
    if (!drag)
        return false;
    // Measured from the start of the drag, not from the last move, so rounding errors do not add
    // up.
    offset = {drag->offset_at_start.x + pointer.x - drag->pointer_at_start.x,
              drag->offset_at_start.y + pointer.y - drag->pointer_at_start.y};
    return true;
}

bool MermaidViewer::release() {
    if (!drag)
        return false;
    drag.reset();
    return true;
}

float viewer_wheel_steps(float delta, bool delta_in_pixels) {
    return delta_in_pixels ? delta / 100.0f : delta / 3.0f;
}

float viewer_wheel_zoom(float zoom, float steps) {
    return zoom * std::pow(1.1f, steps);
}

std::string viewer_zoom_text(float zoom) {
    // In the default rounding mode halves go to the even number: 12.5 gives "12%".
    return std::to_string(static_cast<long long>(std::nearbyint(zoom * 100.0f))) + "%";
}

} // namespace orvane::reader
