/*
 * Turns SVG resources into tinted pixmaps and offers them as pixmaps, as a QIcon or by direct
 * painting. These routes meet in icon_pixmap(), which works out the size in device pixels, looks
 * in the shared QPixmapCache and calls render_icon() on a miss. The colour replaces the word
 * currentColor in the SVG source, and its alpha is applied as painter opacity. kIconNames is
 * indexed by IconName and also supplies the resource file names, so its order has to match the
 * enum.
 */
#include "ui/icons.h"

#include "ui/theme.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <array>
#include <cmath>
#include <memory>

namespace ui {

namespace {

constexpr std::array<std::string_view, kIconCount> kIconNames = {
    "panel-left", "file-text", "pencil",   "book-open", "save",       "search",     "minus",
    "plus",       "monitor",   "sun",      "moon",      "languages",  "chevron-up", "chevron-down",
    "x",          "zoom-in",   "zoom-out", "maximize",  "maximize-2", "copy",       "check",
};

// A value outside the table maps to the first icon, so the result can index the arrays of
// kIconCount entries directly.
int index_of(IconName name) {
    const int index = static_cast<int>(name);
    return index >= 0 && index < kIconCount ? index : 0;
}

// One renderer per icon and colour; icons come in few colours, so this stays small.
QByteArray tinted_svg(IconName name, const QColor& color) {
    QByteArray svg = icon_svg(name);
    // HexRgb leaves the alpha out, so a half-transparent red becomes "#ff0000" here and
    // render_icon() restores the transparency through the opacity.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    return svg;
}

QPixmap render_icon(IconName name, const QColor& color, QSize device_size, qreal ratio) {
    QPixmap pixmap(device_size);
    // A new pixmap has undefined content, and the icon covers only part of it.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(tinted_svg(name, color));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(color.alphaF());
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(device_size)));
    painter.end();
    // Set after drawing, so that the painter works in plain device pixels. A ratio of 2 set
    // earlier would double the coordinates and push most of the icon outside the pixmap.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// Lets a QIcon render at whatever size is requested instead of scaling stored pixmaps. The
// disabled mode reduces the opacity of the colour; the other modes look the same, and the on/off
// state is ignored.
class TintedIconEngine final : public QIconEngine {
public:
    TintedIconEngine(IconName name, QColor color)
        : name_(name)
        , color_(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        paint_icon(*painter, name_, rect, color_for(mode));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        // QIcon asks in device pixels; the pixmap carries the scale.
        const qreal ratio = scale > 0 ? scale : 1.0;
        // A request for 32x32 at scale 2 becomes a logical 16x16 with ratio 2, which icon_pixmap()
        // multiplies back to 32 device pixels.
        return icon_pixmap(name_, color_for(mode), QSizeF(size) / ratio, ratio);
    }

    QIconEngine* clone() const override { return new TintedIconEngine(name_, color_); }

private:
    QColor color_for(QIcon::Mode mode) const {
        return mode == QIcon::Disabled ? with_opacity(color_, 0.45f) : color_;
    }

    IconName name_;
    QColor color_;
};

} // namespace

std::string_view icon_name_text(IconName name) {
    return kIconNames[index_of(name)];
}

std::optional<IconName> icon_from_name(std::string_view name) {
    for (int i = 0; i < kIconCount; ++i) {
        if (kIconNames[i] == name)
            return static_cast<IconName>(i);
    }
    return std::nullopt;
}

const QByteArray& icon_svg(IconName name) {
    // Loaded once, on the first call, and kept until the program ends, so the returned reference
    // stays valid. A resource that cannot be opened leaves an empty array.
    static const std::array<QByteArray, kIconCount> sources = [] {
        std::array<QByteArray, kIconCount> loaded;
        for (int i = 0; i < kIconCount; ++i) {
            QFile file(QStringLiteral(":/velloq/ui/icons/%1.svg")
                           .arg(QLatin1StringView(kIconNames[i].data(), kIconNames[i].size())));
            if (file.open(QIODevice::ReadOnly))
                loaded[i] = file.readAll();
        }
        return loaded;
    }();
    return sources[index_of(name)];
}

QPixmap icon_pixmap(IconName name, const QColor& color, QSizeF logical, qreal device_pixel_ratio) {
    const qreal ratio = device_pixel_ratio > 0 ? device_pixel_ratio : 1.0;
    // Rounds to whole device pixels, at least one each way: 16 logical pixels at ratio 1.25 give
    // 20.
    const QSize device_size(std::max(1, static_cast<int>(std::lround(logical.width() * ratio))),
                            std::max(1, static_cast<int>(std::lround(logical.height() * ratio))));
    // Bounds the memory one icon can take. Callers get a null pixmap and have to expect it, as
    // paint_icon() does.
    if (device_size.width() > 4096 || device_size.height() > 4096)
        return {};
    // The key holds everything that affects the result. The ratio is part of it because 32 device
    // pixels at ratio 1 and at ratio 2 have different logical sizes.
    const QString key = QStringLiteral("velloq-icon:%1:%2:%3x%4:%5")
                            .arg(index_of(name))
                            .arg(color.rgba(), 8, 16)
                            .arg(device_size.width())
                            .arg(device_size.height())
                            .arg(ratio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = render_icon(name, color, device_size, ratio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QPixmap icon(IconName name, const QColor& color, QSizeF logical, qreal device_pixel_ratio) {
    return icon_pixmap(name, color, logical, device_pixel_ratio);
}

QIcon icon(IconName name, const QColor& color) {
    // The QIcon takes ownership of the engine.
    return QIcon(new TintedIconEngine(name, color));
}

void paint_icon(QPainter& painter, IconName name, const QRectF& rect, const QColor& color,
                qreal device_pixel_ratio) {
    const qreal side = std::min(rect.width(), rect.height());
    // Written as a negation so that a NaN side returns as well.
    if (!(side > 0))
        return;
    const qreal ratio = device_pixel_ratio > 0 ? device_pixel_ratio
                        : painter.device()     ? painter.device()->devicePixelRatioF()
                                               : 1.0;
    // Scale in the painter's transform (zoomed views) so the pixmap is rendered at the pixels
    // it will cover.
    const qreal scale = std::sqrt(std::abs(painter.worldTransform().determinant()));
    const qreal pixel_ratio = ratio * (scale > 0 ? scale : 1.0);
    const QRectF square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    const QPixmap pixmap = icon_pixmap(name, color, square.size(), pixel_ratio);
    if (pixmap.isNull())
        return;
    // The source rectangle is in the pixmap's own pixels, so it uses the full device size, not the
    // logical one.
    painter.drawPixmap(square, pixmap, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
}

} // namespace ui
