/*
 * Draws one line of text and cuts it with an ellipsis on the right when it does not fit. text_
 * keeps the full string and is elided again at each paint, so resizing needs no extra state. The
 * size hint asks for the full text width, while the minimum hint lets a layout shrink the label
 * down to its margins. Changes to text or font size also call updateGeometry(), since they alter
 * the hints.
 */
#include <ui/elided_label.h>

#include "widget_theme.h"

#include <QPainter>

namespace ui {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QWidget(parent)
    , text_(text) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    detail::follow_theme(this);
}

void ElidedLabel::set_text(const QString& text) {
    if (text_ == text) {
        return;
    }
    text_ = text;
    updateGeometry();
    update();
}

QString ElidedLabel::shown_text() const {
    return fontMetrics().elidedText(text_, Qt::ElideRight, contentsRect().width());
}

void ElidedLabel::set_color(std::optional<ColorName> color) {
    color_ = color;
    update();
}

void ElidedLabel::set_text_size_rem(float size_rem) {
    setFont(detail::font_at_rem(font(), size_rem));
    updateGeometry();
}

void ElidedLabel::set_alignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

QSize ElidedLabel::sizeHint() const {
    QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(text_) + 1 + margins.left() + margins.right(),
            fontMetrics().height() + margins.top() + margins.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const {
    QMargins margins = contentsMargins();
    return {margins.left() + margins.right(),
            fontMetrics().height() + margins.top() + margins.bottom()};
}

void ElidedLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // Without an explicit colour the label follows the palette's window text.
    painter.setPen(color_ ? theme().color(*color_) : palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), static_cast<int>(alignment_ | Qt::TextSingleLine),
                     shown_text());
}

} // namespace ui
