/*
 * Paints a plain container: an optional background fill, then one-pixel borders over it on the
 * chosen edges. Both colours are looked up in the theme at paint time, so their setters only store
 * a value and ask for a repaint. The text colour is copied into the widget's palette instead, so
 * refresh_palette() must rebuild it when the colour or the theme changes.
 */
#include <ui/box.h>

#include "widget_theme.h"

#include <QPainter>

namespace ui {

Box::Box(const QString& id, QWidget* parent)
    : QWidget(parent) {
    setObjectName(id);
    detail::follow_theme(this, [this] { refresh_palette(); });
}

void Box::set_background(std::optional<ColorName> background) {
    background_ = background;
    update();
}

void Box::set_border(Qt::Edges edges, ColorName color) {
    border_edges_ = edges;
    border_color_ = color;
    update();
}

void Box::set_text_color(std::optional<ColorName> color) {
    text_color_ = color;
    refresh_palette();
}

void Box::refresh_palette() {
    if (!text_color_) {
        return;
    }
    // Starts from the current palette so that the other roles keep their colours.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, theme().color(*text_color_));
    palette.setColor(QPalette::Text, theme().color(*text_color_));
    setPalette(palette);
}

void Box::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (background_) {
        painter.fillRect(rect(), theme().color(*background_));
    }
    const QColor border = theme().color(border_color_);
    if (border_edges_ & Qt::TopEdge) {
        painter.fillRect(QRect(0, 0, width(), 1), border);
    }
    if (border_edges_ & Qt::BottomEdge) {
        // The last row is height() - 1: a box 40 px high gets its bottom line at y = 39.
        painter.fillRect(QRect(0, height() - 1, width(), 1), border);
    }
    if (border_edges_ & Qt::LeftEdge) {
        painter.fillRect(QRect(0, 0, 1, height()), border);
    }
    if (border_edges_ & Qt::RightEdge) {
        painter.fillRect(QRect(width() - 1, 0, 1, height()), border);
    }
}

} // namespace ui
