#pragma once

// The embedded icon set: 24x24 stroke drawings with a 2 px line, round caps and joins, drawn
// in `currentColor`. At paint time the colour is replaced by a theme colour and the picture is
// rendered at device pixels (cached), so icons stay sharp at every device pixel ratio.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <optional>
#include <string_view>

class QPainter;

namespace ui {

enum class IconName : std::uint8_t {
    PanelLeft,
    FileText,
    Pencil,
    BookOpen,
    Save,
    Search,
    Minus,
    Plus,
    Monitor,
    Sun,
    Moon,
    Languages,
    ChevronUp,
    ChevronDown,
    X,
    ZoomIn,
    ZoomOut,
    Maximize,
    Maximize2,
    Copy,
    Check,
    Count
};

inline constexpr int kIconCount = static_cast<int>(IconName::Count);

// The icon's file name without extension ("panel-left").
std::string_view icon_name_text(IconName name);
std::optional<IconName> icon_from_name(std::string_view name);

// The icon's SVG source, with `currentColor` strokes.
const QByteArray& icon_svg(IconName name);

// The icon in `color` at `logical` size for a screen of `device_pixel_ratio` (cached). The
// pixmap carries the ratio, so it paints at `logical` size.
QPixmap icon_pixmap(IconName name, const QColor& color, QSizeF logical, qreal device_pixel_ratio);

// The same as icon_pixmap().
QPixmap icon(IconName name, const QColor& color, QSizeF logical, qreal device_pixel_ratio);

// A QIcon that renders itself at whatever size and ratio it is asked for, in `color`
// (disabled mode at reduced opacity).
QIcon icon(IconName name, const QColor& color);

// Paints the icon into `rect` (logical coordinates of `painter`), centred and keeping its square
// shape, rendered at the device pixels it covers: `device_pixel_ratio` (0: the painter's
// device's) times the painter's scale.
void paint_icon(QPainter& painter, IconName name, const QRectF& rect, const QColor& color,
                qreal device_pixel_ratio = 0);

} // namespace ui
