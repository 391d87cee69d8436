/*
 * Turns SVG documents into pixels in two ways. For painting, paint_svg() works out how many device
 * pixels the target covers and asks svg_pixmap(), which looks in a pixmap cache, then in a cache
 * of parsed documents, and parses only when both miss. For standalone images, the rasterize
 * functions parse, render and return a new Raster without touching those caches. Cache keys hold
 * an image's identity number and not its bytes, so two different pictures must never share an
 * identity.
 */
#include "ui/svg_image.h"

#include "lru_cache.h"

#include <QPainter>
#include <QSvgRenderer>

#include <atomic>
#include <cmath>

namespace ui {

namespace {

// In bytes, compared with the cost from pixmap_bytes(). The largest picture paint_svg() asks for
// takes about half of it.
constexpr std::size_t kDefaultCacheBudget = std::size_t(128) << 20;
// paint_svg renders at most this many pixels (64 MiB) for one picture.
constexpr std::int64_t kMaxPaintPixels = std::int64_t(16) << 20;
// Parsed documents are kept separately from pixmaps: a picture drawn at several sizes
// (zooming) parses once.
constexpr std::size_t kRendererCacheEntries = 64;

// Sizes are exact device pixels, so each zoom step has its own entry. The ratio is stored in
// thousandths (1.5 becomes 1500) to compare as an integer, and it belongs to the key because the
// cached pixmap carries its ratio.
struct PixmapKey {
    std::uint64_t identity;
    QRgb color;
    int width;
    int height;
    qint64 ratio_milli;
    friend bool operator==(const PixmapKey&, const PixmapKey&) = default;
};

struct PixmapKeyHash {
    std::size_t operator()(const PixmapKey& k) const {
        std::uint64_t h = k.identity * 0x9e3779b97f4a7c15ull;
        for (std::uint64_t part : {std::uint64_t(k.color), std::uint64_t(k.width),
                                   std::uint64_t(k.height), std::uint64_t(k.ratio_milli)})
            h = (h ^ part) * 0x100000001b3ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

struct RendererKey {
    std::uint64_t identity;
    QRgb color;
    friend bool operator==(const RendererKey&, const RendererKey&) = default;
};

struct RendererKeyHash {
    std::size_t operator()(const RendererKey& k) const {
        return static_cast<std::size_t>((k.identity * 0x9e3779b97f4a7c15ull) ^ k.color);
    }
};

// Shared by the whole process. The counters are plain integers without a lock, so use this from
// one thread; QPixmap belongs to the GUI thread anyway.
struct Caches {
    detail::LruCache<PixmapKey, QPixmap, PixmapKeyHash> pixmaps{kDefaultCacheBudget};
    detail::LruCache<RendererKey, std::shared_ptr<QSvgRenderer>, RendererKeyHash> renderers{
        kRendererCacheEntries};
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;
};

Caches& caches() {
    static Caches instance;
    return instance;
}

std::size_t pixmap_bytes(const QPixmap& pixmap) {
    return std::size_t(pixmap.width()) * std::size_t(pixmap.height()) * 4 + 64;
}

// Replaces the keyword as text before parsing. HexRgb drops the alpha: a half-transparent red is
// written as #ff0000, and svg_pixmap() applies the transparency as painter opacity instead.
QByteArray with_current_color(const std::string& svg, const QColor& color) {
    QByteArray bytes(svg.data(), static_cast<qsizetype>(svg.size()));
    bytes.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    return bytes;
}

std::shared_ptr<QSvgRenderer> renderer_for(const SvgImage& image, QRgb color_key,
                                           const QColor& color) {
    Caches& c = caches();
    const RendererKey key{image.identity(), color_key};
    if (const std::shared_ptr<QSvgRenderer>* found = c.renderers.find(key))
        return *found;
    auto renderer = std::make_shared<QSvgRenderer>(
        image.uses_current_color()
            ? with_current_color(image.bytes(), color)
            : QByteArray(image.bytes().data(), static_cast<qsizetype>(image.bytes().size())));
    if (!renderer->isValid())
        renderer.reset();
    // A document that failed to parse is stored too, as a null pointer, so it is not parsed again
    // on every paint. Each entry costs 1, which makes the budget a count of documents.
    c.renderers.insert(key, renderer, 1);
    return renderer;
}

// Truncated pixel sizes of a picture `w` x `h` units drawn at `scale` pixels per unit, each
// side capped at kMaxRasterSide; empty when the size is unusable.
QSize raster_size(double w, double h, double scale) {
    // Written as !(x > 0) so that NaN is rejected along with zero and negative values.
    if (!(w > 0) || !(h > 0) || !(scale > 0) || !std::isfinite(w * scale) ||
        !std::isfinite(h * scale))
        return {};
    double fw = w * scale;
    double fh = h * scale;
    if (fw > kMaxRasterSide || fh > kMaxRasterSide) {
        // Scale as a whole; the longer side lands exactly on the cap.
        if (fw >= fh) {
            // The shorter side must be computed before fw is overwritten, as it needs the old
            // ratio: twice the cap by the cap becomes the cap by half the cap.
            fh = fh * (kMaxRasterSide / fw);
            fw = kMaxRasterSide;
        } else {
            fw = fw * (kMaxRasterSide / fh);
            fh = kMaxRasterSide;
        }
    }
    // The tolerance keeps 1200 from becoming 1199 through rounding in the scale.
    const int pw = std::max(1, static_cast<int>(std::floor(fw + 1e-6)));
    // A very flat picture still gets one row: 1000 by 0.2 becomes 1000 by 1.
    const int ph = std::max(1, static_cast<int>(std::floor(fh + 1e-6)));
    return {pw, ph};
}

RasterPtr render_raster(QSvgRenderer& renderer, QSize pixels) {
    if (pixels.isEmpty())
        return nullptr;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return nullptr;
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is converted to another format.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    }
    // Un-premultiply: ARGB32 is straight alpha, stored B, G, R, A on little-endian machines.
    image.convertTo(QImage::Format_ARGB32);
    return std::make_shared<const Raster>(fresh_image_identity(), std::move(image));
}

QByteArray to_bytes(std::string_view svg) {
    return QByteArray(svg.data(), static_cast<qsizetype>(svg.size()));
}

QSizeF intrinsic_size(const QSvgRenderer& renderer) {
    if (!renderer.isValid())
        return {};
    const QSize size = renderer.defaultSize();
    if (size.width() > 0 && size.height() > 0)
        return QSizeF(size);
    // Used when the document gives no usable width and height. If the view box is empty as well,
    // the returned size is invalid and raster_size() turns it down.
    const QRectF box = renderer.viewBoxF();
    return box.isEmpty() ? QSizeF() : box.size();
}

} // namespace

std::uint64_t fresh_image_identity() {
    static std::atomic<std::uint64_t> next{1};
    // The top two bits are 10 here and 11 in content_image_identity(), so the two kinds of number
    // cannot collide, and neither can be 0.
    return (std::uint64_t(2) << 62) | next.fetch_add(1, std::memory_order_relaxed);
}

// Equal bytes give equal numbers, so a picture loaded twice shares its cache entries. The final
// shift by two makes room for the tag bits.
std::uint64_t content_image_identity(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull; // FNV-1a
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    h ^= bytes.size() * 0x9e3779b97f4a7c15ull;
    return (std::uint64_t(3) << 62) | (h >> 2);
}

QSizeF svg_intrinsic_size(std::string_view svg) {
    const QSvgRenderer renderer(to_bytes(svg));
    return intrinsic_size(renderer);
}

// An identity of 0 asks for one derived from the content. With any other value the caller promises
// that it stands for these bytes alone.
SvgImage::SvgImage(std::shared_ptr<const std::string> bytes, std::uint64_t identity,
                   QSizeF logical_size)
    : bytes_(std::move(bytes))
    , identity_(identity)
    , logical_size_(logical_size) {
    uses_current_color_ = bytes_ && bytes_->find("currentColor") != std::string::npos;
    if (identity_ == 0)
        identity_ = content_image_identity(bytes_ ? std::string_view(*bytes_) : std::string_view());
}

SvgImage SvgImage::from_bytes(std::string bytes, std::uint64_t identity) {
    // Measured first, because the next statement moves the bytes away.
    const QSizeF size = svg_intrinsic_size(bytes);
    return SvgImage(std::make_shared<const std::string>(std::move(bytes)), identity, size);
}

const std::string& SvgImage::bytes() const {
    static const std::string empty;
    return bytes_ ? *bytes_ : empty;
}

QPixmap svg_pixmap(const SvgImage& image, QSize device_size, qreal device_pixel_ratio,
                   const QColor& current_color) {
    if (image.is_null() || device_size.isEmpty() || device_size.width() > kMaxRasterSide ||
        device_size.height() > kMaxRasterSide)
        return {};
    const qreal ratio = device_pixel_ratio > 0 ? device_pixel_ratio : 1.0;
    // Pictures without currentColor look the same in every colour: one entry for all.
    const QRgb color_key = image.uses_current_color() ? current_color.rgba() : 0;
    const PixmapKey key{image.identity(), color_key, device_size.width(), device_size.height(),
                        qint64(std::llround(ratio * 1000))};
    Caches& c = caches();
    if (const QPixmap* found = c.pixmaps.find(key)) {
        ++c.hits;
        return *found;
    }
    ++c.misses;
    const std::shared_ptr<QSvgRenderer> renderer = renderer_for(image, color_key, current_color);
    if (!renderer)
        return {};
    QPixmap pixmap(device_size);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (image.uses_current_color() && current_color.alpha() < 255)
            painter.setOpacity(current_color.alphaF());
        renderer->render(&painter, QRectF(QPointF(0, 0), QSizeF(device_size)));
    }
    // Set after drawing. With a ratio of 2 already in place, the painter would count in units of
    // two pixels, and a rectangle of device_size would reach far beyond the pixmap.
    pixmap.setDevicePixelRatio(ratio);
    c.pixmaps.insert(key, pixmap, pixmap_bytes(pixmap));
    return pixmap;
}

void paint_svg(QPainter& painter, const SvgImage& image, const QRectF& target,
               const QColor& current_color, qreal device_pixel_ratio) {
    if (image.is_null() || target.isEmpty())
        return;
    const qreal ratio = device_pixel_ratio > 0 ? device_pixel_ratio
                        : painter.device()     ? painter.device()->devicePixelRatioF()
                                               : 1.0;
    // The root of the determinant is the average zoom, whatever the rotation or mirroring: scaling
    // by 2 across and 8 down gives 4. A 20 px target at zoom 1.5 on a ratio 2 screen thus needs 60
    // pixels.
    const qreal scale = std::sqrt(std::abs(painter.worldTransform().determinant()));
    const qreal pixels_per_px = ratio * (scale > 0 ? scale : 1.0);
    // A picture bigger than the paint budget is rendered smaller as a whole and stretched, so
    // it still fits the cache and is not rendered again on every paint.
    double w = target.width() * pixels_per_px;
    double h = target.height() * pixels_per_px;
    const double area = w * h;
    if (area > double(kMaxPaintPixels)) {
        // The root spreads the cut over both sides: 8192 by 8192 is four times the budget, so
        // shrink is 0.5 and each side becomes 4096, before the clamp below.
        const double shrink = std::sqrt(double(kMaxPaintPixels) / area);
        w *= shrink;
        h *= shrink;
    }
    const QSize device_size(std::clamp(static_cast<int>(std::lround(w)), 1, kMaxRasterSide),
                            std::clamp(static_cast<int>(std::lround(h)), 1, kMaxRasterSide));
    const QPixmap pixmap = svg_pixmap(image, device_size, pixels_per_px, current_color);
    if (pixmap.isNull())
        return;
    painter.drawPixmap(target, pixmap, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
}

SvgCacheStats svg_cache_stats() {
    const Caches& c = caches();
    return {c.pixmaps.size(), c.pixmaps.cost(), c.hits, c.misses};
}

// The hit and miss counters keep running. Pixmaps already handed out stay valid, since QPixmap
// shares its data by reference count.
void clear_svg_cache() {
    Caches& c = caches();
    c.pixmaps.clear();
    c.renderers.clear();
}

void set_svg_cache_budget(std::size_t bytes) {
    caches().pixmaps.set_budget(bytes);
}

Raster::Raster(std::uint64_t identity, QImage pixels)
    : identity_(identity)
    , pixels_(std::move(pixels)) {}

RasterPtr rasterize_svg(std::string_view svg, float scale) {
    QSvgRenderer renderer(to_bytes(svg));
    if (!renderer.isValid() || !std::isfinite(scale))
        return nullptr;
    const QSizeF units = intrinsic_size(renderer);
    // Two pixels per unit at scale 1: a 300 by 200 picture becomes 600 by 400.
    return render_raster(renderer, raster_size(units.width(), units.height(), 2.0 * scale));
}

RasterPtr rasterize_svg_at_width(std::string_view svg, std::uint32_t width_px) {
    QSvgRenderer renderer(to_bytes(svg));
    if (!renderer.isValid())
        return nullptr;
    const QSizeF units = intrinsic_size(renderer);
    if (!(units.width() > 0))
        return nullptr;
    const double width = width_px == 0 ? 1.0 : double(width_px);
    return render_raster(renderer,
                         raster_size(units.width(), units.height(), width / units.width()));
}

QPixmap raster_pixmap(const Raster& raster) {
    // Kept with the raster: the viewer paints the same few rasters on every frame while
    // panning, and they may be larger than any cache budget.
    if (!raster.pixmap_)
        raster.pixmap_ = QPixmap::fromImage(raster.pixels());
    return *raster.pixmap_;
}

} // namespace ui
