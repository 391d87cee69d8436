/*
 * Sizes and paints a themed push button on top of QAbstractButton, which supplies the label, the
 * pressed state and the click signal. The size setting drives the height, icon side, padding and
 * font; sizeHint() adds these up and paintEvent() centres the content from the same figures, so a
 * change to one method has to be matched in the other. Setters that can alter the extent call
 * updateGeometry() as well as update(), while a variant change only repaints.
 */
#include <ui/button.h>

#include "widget_theme.h"

#include <ui/theme.h>
#include <ui/units.h>

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ui {

namespace {

constexpr float kCornerRadiusRem = 0.375F;
constexpr float kLabelGapRem = 0.375F;
constexpr qreal kDisabledOpacity = 0.5;

} // namespace

Button::Button(const QString& id, QWidget* parent)
    : QAbstractButton(parent) {
    setObjectName(id);
    setCursor(Qt::PointingHandCursor);
    // Reachable with Tab only: a mouse click leaves the keyboard focus where it was, for instance
    // in a text field.
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt send the HoverEnter and HoverLeave events that event() repaints on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh_font();
    detail::ensure_tooltip_palette();
    detail::follow_theme(this);
    // Connected once; on_click_ is read at each click, so set_on_click() can replace or clear the
    // handler without reconnecting. The test matters because calling an empty std::function
    // throws.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (on_click_) {
            on_click_();
        }
    });
}

void Button::set_icon(std::optional<IconName> icon) {
    if (icon_ == icon) {
        return;
    }
    icon_ = icon;
    updateGeometry();
    update();
}

void Button::set_label(const QString& label) {
    if (text() == label) {
        return;
    }
    setText(label);
    updateGeometry();
    update();
}

void Button::set_tooltip(const QString& tooltip) {
    setToolTip(tooltip);
    // A button without a label has nothing for a screen reader to say, so the tooltip becomes its
    // name. The label is looked at only during this call, so set it before the tooltip.
    setAccessibleName(text().isEmpty() ? tooltip : QString());
}

void Button::set_size(ButtonSize size) {
    if (size_ == size) {
        return;
    }
    size_ = size;
    // Must precede updateGeometry(), since sizeHint() measures the label with this font.
    refresh_font();
    updateGeometry();
    update();
}

void Button::set_variant(ButtonVariant variant) {
    variant_ = variant;
    update();
}

void Button::set_on_click(std::function<void()> on_click) {
    on_click_ = std::move(on_click);
}

float Button::height_px() const {
    switch (size_) {
    case ButtonSize::Small:
        return rem_px(1.5F);
    case ButtonSize::ExtraSmall:
        return rem_px(1.25F);
    case ButtonSize::Default:
        break;
    }
    return rem_px(2.0F);
}

float Button::icon_px() const {
    switch (size_) {
    case ButtonSize::Small:
        return rem_px(1.0F);
    case ButtonSize::ExtraSmall:
        return rem_px(0.875F);
    case ButtonSize::Default:
        break;
    }
    return rem_px(1.125F);
}

float Button::padding_px() const {
    return size_ == ButtonSize::Default ? rem_px(0.75F) : rem_px(0.5F);
}

void Button::refresh_font() {
    const float size_rem = size_ == ButtonSize::Default ? 0.875F
                           : size_ == ButtonSize::Small ? 0.8125F
                                                        : 0.75F;
    setFont(detail::font_at_rem(font(), size_rem));
}

QSize Button::sizeHint() const {
    const float height = height_px();
    // Without a label the button is a square of its height, with or without an icon: 24 by 24 px
    // for Small at 16 px per rem.
    if (text().isEmpty()) {
        const int side = static_cast<int>(std::lround(height));
        return {side, side};
    }
    // With 16 px per rem, a Default button with an icon and a 50 px label is 2 * 12 + 50 + 18 + 6
    // = 98 px wide. The width is rounded up so that the label still fits.
    float width = 2.0F * padding_px() + static_cast<float>(fontMetrics().horizontalAdvance(text()));
    if (icon_) {
        width += icon_px() + rem_px(kLabelGapRem);
    }
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::lround(height))};
}

void Button::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        // Applies to everything drawn below, so the disabled look needs no colours of its own.
        painter.setOpacity(kDisabledOpacity);
    }

    const Theme& colors = theme();
    const bool hovered = isEnabled() && underMouse();
    const bool pressed = isEnabled() && isDown();

    QColor background = Qt::transparent;
    QColor border = Qt::transparent;
    QColor foreground = colors.color(ColorName::Foreground);
    switch (variant_) {
    case ButtonVariant::Ghost:
        foreground = colors.color(ColorName::SecondaryForeground);
        // Pressed is tested before hovered, here and in the other variants, because a pressed
        // button is normally under the mouse too.
        if (pressed) {
            background = colors.color(ColorName::ButtonPressed);
        } else if (hovered) {
            background = colors.color(ColorName::ButtonHover);
        }
        if (pressed || hovered) {
            foreground = colors.color(ColorName::Foreground);
        }
        break;
    case ButtonVariant::Primary:
        // Inverts the page colours; the pressed and hovered states lower the fill's alpha, letting
        // what lies behind show through.
        foreground = colors.color(ColorName::Background);
        background = colors.color(ColorName::Foreground);
        if (pressed) {
            background = with_opacity(background, 0.8F);
        } else if (hovered) {
            background = with_opacity(background, 0.9F);
        }
        break;
    case ButtonVariant::Default:
        border = colors.color(ColorName::Border);
        background = colors.color(ColorName::Background);
        if (pressed) {
            background = colors.color(ColorName::ButtonPressed);
        } else if (hovered) {
            background = colors.color(ColorName::ButtonHover);
        }
        break;
    }

    // A 1 px pen is centred on its path, so the half-pixel inset makes the outline cover exactly
    // the outermost pixels.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = rem_px(kCornerRadiusRem);
    painter.setPen(border.alpha() == 0 ? QPen(Qt::NoPen) : QPen(border, 1.0));
    painter.setBrush(background);
    painter.drawRoundedRect(frame, radius, radius);

    if (hasFocus()) {
        painter.setPen(QPen(colors.color(ColorName::FocusRing), 2.0));
        painter.setBrush(Qt::NoBrush);
        // The 2 px ring is centred 1 px inside the edge, so it covers the outer two pixels and is
        // not clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
    }

    const qreal icon_side = icon_px();
    const qreal label_width = text().isEmpty() ? 0.0 : fontMetrics().horizontalAdvance(text());
    const qreal gap = (icon_ && label_width > 0) ? rem_px(kLabelGapRem) : 0.0;
    const qreal content_width = (icon_ ? icon_side : 0.0) + gap + label_width;
    // In the 98 px example the content is 18 + 6 + 50 = 74 px, so x starts at 12, the padding.
    // Content wider than the button gives a negative x and overflows both sides equally.
    qreal x = (width() - content_width) / 2.0;
    if (icon_) {
        const QRectF icon_rect(x, (height() - icon_side) / 2.0, icon_side, icon_side);
        paint_icon(painter, *icon_, icon_rect, foreground);
        x += icon_side + gap;
    }
    if (label_width > 0) {
        painter.setPen(foreground);
        painter.setFont(font());
        painter.drawText(QRectF(x, 0, label_width + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         text());
    }
}

void Button::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
    QAbstractButton::changeEvent(event);
}

bool Button::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
        // The fill depends on underMouse(), so crossing the edge needs a new paint; the event
        // still goes on to the base class.
        update();
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

} // namespace ui
