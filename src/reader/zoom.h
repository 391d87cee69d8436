#pragma once

#include <optional>
#include <string>

namespace orvane::reader {

constexpr float kZoomStep = 0.125f;
constexpr float kMinZoom = 0.75f;
constexpr float kMaxZoom = 2.0f;

// The zoom a request for `target` leads to, or nothing when it would not change `current`:
// the target is snapped to eighths, compared with the current zoom before clamping (so a step
// past a bound still yields the bound and a relayout), then clamped to [0.75, 2].
std::optional<float> zoom_after_request(float current, float target);

// The toolbar's percentage: zoom x 100 as a whole number, halves going to the even neighbour.
std::string zoom_percentage_text(float zoom);

} // namespace orvane::reader
