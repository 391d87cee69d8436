#pragma once

#include <ui/svg_image.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane::plugins {

// A diagram as the full-screen viewer first shows it: two pixels per SVG unit, and its size in
// logical px (half the pixel size).
struct DiagramRaster {
    ui::RasterPtr image;
    float width = 0;
    float height = 0;
};

// Both go through the diagram cache and give nothing on any failure.
std::optional<DiagramRaster> rasterize_diagram(std::string_view text, bool dark);
ui::RasterPtr rasterize_diagram_at_width(std::string_view text, bool dark, std::uint32_t width_px);

} // namespace orvane::plugins
