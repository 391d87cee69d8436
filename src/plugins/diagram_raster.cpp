/*
 * Turns diagram text into pixels: both functions get the SVG from render_mermaid_svg, whose cache
 * spares a second layout of the same text and theme, then rasterize its bytes anew on each call.
 */
#include "plugins/diagram_raster.h"

#include "plugins/mermaid_block.h"

namespace orvane::plugins {

std::optional<DiagramRaster> rasterize_diagram(std::string_view text, bool dark) {
    DiagramResult result = render_mermaid_svg(text, dark);
    const auto* image = std::get_if<ui::SvgImage>(&result);
    if (!image || image->is_null())
        return std::nullopt;
    ui::RasterPtr raster = ui::rasterize_svg(image->bytes(), 1.0f);
    if (!raster)
        return std::nullopt;
    // A raster 800 pixels wide gets a logical width of 400.
    return DiagramRaster{raster, float(raster->width()) * 0.5f, float(raster->height()) * 0.5f};
}

ui::RasterPtr rasterize_diagram_at_width(std::string_view text, bool dark, std::uint32_t width_px) {
    DiagramResult result = render_mermaid_svg(text, dark);
    const auto* image = std::get_if<ui::SvgImage>(&result);
    if (!image || image->is_null())
        return nullptr;
    return ui::rasterize_svg_at_width(image->bytes(), width_px == 0 ? 1 : width_px);
}

} // namespace orvane::plugins
