/*
 * Hosts one element tree in a QWidget and forwards measuring, painting, tooltips and left clicks
 * to its root element. lay_out() measures the tree at the widget's width before painting and
 * before the hit tests of moves and presses; laid_out_width_ remembers that width so repeated
 * calls do no work, and -1 marks the layout as stale. A click runs from press, which stores the
 * clickable under the pointer, to release, which fires only if the same clickable is found there
 * again.
 */
#include "ui/element.h"

#include "ui/theme.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>
#include <utility>

namespace ui {

ElementHost::ElementHost(QWidget* parent)
    : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&element_events(), &ElementEvents::repaint_requested, this,
            qOverload<>(&QWidget::update));
    connect(&theme(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void ElementHost::set_element(ElementPtr element) {
    element_ = std::move(element);
    // This raw pointer refers into the previous tree, so a press begun there must not survive the
    // swap.
    pressed_ = nullptr;
    // No widget has width -1, so lay_out() measures the new tree even when the width is unchanged.
    laid_out_width_ = -1;
    lay_out();
    updateGeometry();
    update();
}

int ElementHost::heightForWidth(int width) const {
    if (!element_)
        return 0;
    // Measuring changes the tree's layout; lay it out again at the real width afterwards.
    const int height = static_cast<int>(std::ceil(element_->measure(float(width)).height()));
    // With the widget 500 wide and a query for 300, the tree is left arranged for 300. A
    // remembered 500 would make lay_out() skip the work.
    const_cast<ElementHost*>(this)->laid_out_width_ = -1;
    return height;
}

QSize ElementHost::sizeHint() const {
    const int w = width() > 0 ? width() : 400;
    return QSize(w, heightForWidth(w));
}

void ElementHost::lay_out() {
    if (element_ && laid_out_width_ != width()) {
        element_->measure(float(width()));
        laid_out_width_ = width();
    }
}

void ElementHost::paintEvent(QPaintEvent*) {
    if (!element_)
        return;
    lay_out();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    PaintContext context;
    context.device_pixel_ratio = devicePixelRatioF();
    context.text_color = theme().color(ColorName::Foreground);
    context.pointer = pointer_;
    element_->paint(painter, QPointF(0, 0), context);
}

void ElementHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    lay_out();
}

void ElementHost::pointer_moved(std::optional<QPointF> pointer) {
    pointer_ = pointer;
    const Element::PointerTarget target =
        element_ && pointer ? element_->pointer_target(*pointer) : Element::PointerTarget{};
    if (target.cursor)
        setCursor(*target.cursor);
    else
        unsetCursor();
    // Hover looks depend on the exact position, so any move may change them.
    update();
}

void ElementHost::mouseMoveEvent(QMouseEvent* event) {
    lay_out();
    pointer_moved(event->position());
}

void ElementHost::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    pointer_moved(std::nullopt);
}

void ElementHost::mousePressEvent(QMouseEvent* event) {
    lay_out();
    pressed_ = nullptr;
    if (element_ && event->button() == Qt::LeftButton)
        pressed_ = element_->pointer_target(event->position()).clickable;
    // An ignored press travels on to the parent widget, so areas without a clickable do not
    // swallow it.
    event->setAccepted(pressed_ != nullptr);
}

void ElementHost::mouseReleaseEvent(QMouseEvent* event) {
    // Any release uses up the stored press, including the early returns below.
    const Element* pressed = std::exchange(pressed_, nullptr);
    if (!element_ || !pressed || event->button() != Qt::LeftButton)
        return;
    const Element::PointerTarget target = element_->pointer_target(event->position());
    if (target.clickable != pressed || !pressed->on_click)
        return;
    ClickEvent click;
    // The callback gets a position relative to the clickable: a release at (120, 45) on one placed
    // at (100, 40) reports (20, 5).
    click.position = event->position() - target.clickable_rect.topLeft();
    click.button = event->button();
    // Keep the tree alive while its callback runs, even if the callback replaces it.
    const ElementPtr keep = element_;
    pressed->on_click(click);
}

bool ElementHost::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && element_) {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::string tooltip = element_->pointer_target(help->pos()).tooltip;
        if (tooltip.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(),
                               QString::fromUtf8(tooltip.data(), qsizetype(tooltip.size())), this);
        return true;
    }
    return QWidget::event(event);
}

} // namespace ui
