#include "ui/units.h"

#include <cmath>

namespace ui {

namespace {
float g_rem_base_px = kDefaultRemPx;
} // namespace

float rem_base_px() {
    return g_rem_base_px;
}

void set_rem_base_px(float px) {
    if (std::isfinite(px) && px > 0)
        g_rem_base_px = px;
}

float rem_px(float rem) {
    return rem * g_rem_base_px;
}

int device_px_ceil(double logical, double device_pixel_ratio) {
    if (!(logical > 0))
        return 0;
    const double ratio = device_pixel_ratio > 0 ? device_pixel_ratio : 1.0;
    // A hair of tolerance so that 10.000001 device px does not become 11.
    const double device = std::ceil(logical * ratio - 1e-6);
    if (device >= 1 << 30)
        return 1 << 30;
    return device < 1 ? 1 : static_cast<int>(device);
}

} // namespace ui
