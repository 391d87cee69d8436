#pragma once

// Sizes in rem and logical pixels, and their conversion to device pixels.
//
// 1 rem is the window's base text size, 16 logical px unless changed. Logical pixels are Qt's
// device-independent pixels; device pixels are logical pixels times the device pixel ratio of
// the screen a widget is on, which makes every size per-monitor DPI aware.

namespace ui {

inline constexpr float kDefaultRemPx = 16.0f;

// The current size of 1 rem in logical px.
float rem_base_px();
// Sets the size of 1 rem (ignored unless finite and positive).
void set_rem_base_px(float px);

// `rem` in logical px at the current base size.
float rem_px(float rem);
// `rem` in logical px at an explicit base size.
constexpr float rem_px(float rem, float base_px) {
    return rem * base_px;
}

// Logical px to device px.
constexpr double device_px(double logical_px, double device_pixel_ratio) {
    return logical_px * device_pixel_ratio;
}
// Device px to logical px (a ratio that is not positive counts as 1).
constexpr double logical_px(double device_px, double device_pixel_ratio) {
    return device_pixel_ratio > 0 ? device_px / device_pixel_ratio : device_px;
}
// A logical length as a whole number of device pixels, at least 1 for a positive length:
// the size of a backing pixmap.
int device_px_ceil(double logical_px, double device_pixel_ratio);

} // namespace ui
