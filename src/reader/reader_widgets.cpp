/*
 * Draws and lays out two small helper widgets of the main window. One paints a thin rule along an
 * edge and repaints when the theme changes; the other keeps a single child centred, placing it
 * when it is set and again on each resize.
 */
#include "reader/reader_widgets.h"

#include <ui/theme.h>

#include <QPainter>
#include <QResizeEvent>

namespace orvane::reader {

RuledRow::RuledRow(Edge edge, QWidget* parent)
    : QWidget(parent)
    , m_edge(edge) {
    connect(&ui::theme(), &ui::Theme::changed, this, qOverload<>(&QWidget::update));
}

void RuledRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The bottom rule sits in the last pixel row: y = 39 for a height of 40.
    QRectF line(0, m_edge == Edge::Top ? 0 : height() - 1, width(), 1);
    painter.fillRect(line, ui::theme().color(ui::ColorName::Border));
}

CentredColumn::CentredColumn(int max_width, QWidget* parent)
    : QWidget(parent)
    , m_max_width(max_width) {}

void CentredColumn::set_child(QWidget* child) {
    m_child = child;
    if (m_child) {
        m_child->setParent(this);
        place_child();
        // QWidget::setParent() hides the widget, so it has to be shown again, after it has its
        // place.
        m_child->show();
    }
}

void CentredColumn::resizeEvent(QResizeEvent*) {
    place_child();
}

void CentredColumn::place_child() {
    if (!m_child)
        return;
    // With a maximum of 800, a width of 1000 puts the child at x = 100; a width of 600 gives it
    // all 600 from x = 0.
    int width = std::min(m_max_width, this->width());
    m_child->setGeometry((this->width() - width) / 2, 0, width, height());
}

} // namespace orvane::reader
