/*
 * Snaps a requested zoom to the step grid and limits, and formats a zoom as a percentage.
 */
#include "reader/zoom.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace orvane::reader {

std::optional<float> zoom_after_request(float current, float target) {
    float snapped = std::round(target * 8.0f) * kZoomStep;
    if (std::fabs(snapped - current) < FLT_EPSILON)
        return std::nullopt;
    return std::clamp(snapped, kMinZoom, kMaxZoom);
}

std::string zoom_percentage_text(float zoom) {
    float percent = zoom * 100.0f;
    float whole = std::floor(percent);
    float fraction = percent - whole;
    // Halves go to the even number: 1.125 gives 112.5 and "112%", 1.375 gives 137.5 and "138%".
    if (fraction > 0.5f || (fraction == 0.5f && std::fmod(whole, 2.0f) != 0.0f))
        whole += 1.0f;
    return std::to_string(static_cast<long long>(whole)) + "%";
}

} // namespace orvane::reader
