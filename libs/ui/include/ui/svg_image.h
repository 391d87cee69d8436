#pragma once

// SVG pictures and rasters.
//
// An SvgImage is shared, immutable SVG bytes with a 64-bit identity and a logical size. Two
// images with the same identity are the same picture: the process-wide cache keeps rendered
// pixmaps keyed by identity, pixel size, device pixel ratio and the colour that replaces
// `currentColor`, so a picture drawn in every frame is rendered once per size. The cache is a
// bounded LRU (by bytes).
//
// A Raster is a one-off rendering into pixels (straight-alpha BGRA, QImage::Format_ARGB32 on a
// little-endian machine) with a fresh identity, for code that scales pictures itself.
//
// Everything here runs on the UI thread.

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QSizeF>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QPainter;

namespace ui {

// An identity that no earlier call returned. Fresh identities have the top two bits set to
// 0b10 and count up.
std::uint64_t fresh_image_identity();
// The identity of SVG bytes by content (a 64-bit hash with the top two bits set to 0b11).
std::uint64_t content_image_identity(std::string_view bytes);

// The size of an SVG document in SVG units (its width/height, else its viewBox); an empty
// size when the bytes do not parse.
QSizeF svg_intrinsic_size(std::string_view svg);

class SvgImage {
public:
    SvgImage() = default;
    // `identity` 0 asks for the content identity: a hash of the bytes, so that equal pictures
    // rebuilt every frame share their cached renderings.
    SvgImage(std::shared_ptr<const std::string> bytes, std::uint64_t identity, QSizeF logical_size);

    // An image of `bytes` at its intrinsic size (empty when the bytes do not parse), with
    // `identity` (0: the content identity).
    static SvgImage from_bytes(std::string bytes, std::uint64_t identity = 0);

    bool is_null() const { return bytes_ == nullptr; }
    std::uint64_t identity() const { return identity_; }
    const std::string& bytes() const;
    const std::shared_ptr<const std::string>& shared_bytes() const { return bytes_; }
    QSizeF logical_size() const { return logical_size_; }
    bool uses_current_color() const { return uses_current_color_; }

private:
    std::shared_ptr<const std::string> bytes_;
    std::uint64_t identity_ = 0;
    QSizeF logical_size_;
    bool uses_current_color_ = false;
};

// Each side of a rendering is at most this many device pixels; larger pictures are scaled
// down as a whole.
inline constexpr int kMaxRasterSide = 8192;

// The picture rendered at `device_size` pixels, tagged with `device_pixel_ratio`, with
// `currentColor` painted in `current_color` (cached). A null pixmap when the picture does not
// parse or the size is empty.
QPixmap svg_pixmap(const SvgImage& image, QSize device_size, qreal device_pixel_ratio,
                   const QColor& current_color);

// Paints the picture stretched into `target` (logical coordinates of `painter`), rendered at
// the device pixels it covers: `device_pixel_ratio` (0: the painter's device's) times the
// painter's scale.
void paint_svg(QPainter& painter, const SvgImage& image, const QRectF& target,
               const QColor& current_color, qreal device_pixel_ratio = 0);

struct SvgCacheStats {
    std::size_t entries = 0;
    std::size_t bytes = 0;
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;
};
SvgCacheStats svg_cache_stats();
// Drops every cached rendering (the budget stays).
void clear_svg_cache();
// The byte budget of the cache (default 128 MiB); shrinking it evicts at once.
void set_svg_cache_budget(std::size_t bytes);

class Raster {
public:
    Raster(std::uint64_t identity, QImage pixels);

    std::uint64_t identity() const { return identity_; }
    int width() const { return pixels_.width(); }
    int height() const { return pixels_.height(); }
    // Straight-alpha 32-bit pixels; in memory B, G, R, A on little-endian machines.
    const QImage& pixels() const { return pixels_; }
    const std::uint8_t* bgra() const { return pixels_.constBits(); }
    qsizetype bytes_per_line() const { return pixels_.bytesPerLine(); }

private:
    friend QPixmap raster_pixmap(const Raster& raster);

    std::uint64_t identity_;
    QImage pixels_;
    mutable std::optional<QPixmap> pixmap_; // made on first paint, UI thread only
};
using RasterPtr = std::shared_ptr<const Raster>;

// Renders SVG bytes at twice `scale`: two pixels per SVG unit in each direction at scale 1.
// Pixel sizes are the scaled sizes truncated (at least 1), each side capped at kMaxRasterSide
// keeping the proportions. Null when the bytes do not parse, the picture is empty or the
// scale is not a positive finite number.
RasterPtr rasterize_svg(std::string_view svg, float scale);

// Renders SVG bytes `width_px` pixels wide (0 counts as 1), the height in proportion, with
// the same truncation, cap and failures.
RasterPtr rasterize_svg_at_width(std::string_view svg, std::uint32_t width_px);

// The raster as a pixmap for painting, made once and kept as long as the raster.
QPixmap raster_pixmap(const Raster& raster);

} // namespace ui
