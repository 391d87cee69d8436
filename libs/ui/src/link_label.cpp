/*
 * Shows text as a link, in the theme's link colour, with a hand cursor and an underline while the
 * pointer is over it. WA_Hover makes Qt send the enter and leave events that trigger a repaint,
 * and paintEvent() then asks underMouse() for the current state. A left release inside the label
 * emits clicked() first and then runs on_click_ if one is set.
 */
#include <ui/link_label.h>

#include "widget_theme.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace ui {

LinkLabel::LinkLabel(const QString& text, QWidget* parent)
    : QWidget(parent)
    , text_(text) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    detail::follow_theme(this);
}

void LinkLabel::set_text(const QString& text) {
    text_ = text;
    updateGeometry();
    update();
}

QSize LinkLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text_) + 1, fontMetrics().height()};
}

void LinkLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // The underline goes on a copy, so the widget's own font, which sizeHint() measures, stays
    // unchanged.
    QFont font = this->font();
    font.setUnderline(underMouse());
    painter.setFont(font);
    painter.setPen(theme().color(ColorName::Link));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
        if (on_click_) {
            on_click_();
        }
    }
}

bool LinkLabel::event(QEvent* event) {
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        update();
    }
    return QWidget::event(event);
}

} // namespace ui
