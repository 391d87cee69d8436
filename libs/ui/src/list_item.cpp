/*
 * A scrolling list of equally high text rows, painted straight onto the viewport without a child
 * widget per row. Positions derive from row_height(), the vertical padding and the scroll bar
 * value, so row_rect(), row_at(), the painted range and revealing must agree on that formula.
 * hovered_ and pressed_ are indexes into items_ and are dropped when the items change. The scroll
 * range is refreshed after changes to items, padding or viewport size, and a reveal request waits
 * in pending_reveal_ until the list is visible.
 */
#include <ui/list_item.h>

#include "widget_theme.h"

#include <ui/theme.h>
#include <ui/units.h>

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr float kRowHeightRem = 1.75F;
constexpr float kRowInsetRem = 0.25F;
constexpr float kRowRadiusRem = 0.375F;
constexpr float kRightPaddingRem = 0.5F;

} // namespace

ListView::ListView(const QString& id, QWidget* parent)
    : QAbstractScrollArea(parent) {
    setObjectName(id);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    detail::style_scroll_bar(verticalScrollBar());
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    set_text_size_rem(0.875F);
    // Rows are drawn on the viewport, so the viewport is what has to be repainted; updating the
    // scroll area itself would not redraw them.
    detail::follow_theme(this, [this] { viewport()->update(); });
}

void ListView::set_items(std::vector<ListItem> items) {
    // Setting an equal list again keeps the hover and a press in progress.
    if (items == items_) {
        return;
    }
    items_ = std::move(items);
    // The old indexes could now name a different row or lie past the end.
    hovered_.reset();
    pressed_.reset();
    update_scroll_range();
    viewport()->update();
}

// Selects at most one row. An empty index, or one past the end, matches no row and so clears the
// selection.
void ListView::set_selected(std::optional<std::size_t> index) {
    bool changed = false;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const bool selected = index == i;
        changed |= items_[i].selected != selected;
        items_[i].selected = selected;
    }
    if (changed) {
        viewport()->update();
    }
}

void ListView::reveal(std::size_t index) {
    if (index >= items_.size()) {
        return;
    }
    pending_reveal_ = index;
    // Before the list is shown its viewport has no real size yet.
    if (isVisible()) {
        apply_pending_reveal();
    }
}

void ListView::apply_pending_reveal() {
    // The items may have been replaced by a shorter list since the request was made.
    if (!pending_reveal_ || *pending_reveal_ >= items_.size()) {
        pending_reveal_.reset();
        return;
    }
    // setValue() clamps to the current range, so an outdated range could stop the scroll short of
    // the row.
    update_scroll_range();
    const int top = padding_top_ + static_cast<int>(*pending_reveal_) * row_height();
    const int bottom = top + row_height();
    QScrollBar* bar = verticalScrollBar();
    const int view_height = viewport()->height();
    // Scrolls no further than needed. With 28 px rows, no padding, a 100 px view and scroll 0, row
    // 5 spans 140 to 168, so the bar moves to 68; a row already in full view moves nothing. A row
    // taller than the view is aligned to its top.
    if (top < bar->value() || row_height() > view_height) {
        bar->setValue(top);
    } else if (bottom > bar->value() + view_height) {
        bar->setValue(bottom - view_height);
    }
    pending_reveal_.reset();
}

void ListView::set_on_click(std::function<void(std::size_t)> on_click) {
    on_click_ = std::move(on_click);
}

void ListView::set_vertical_padding_px(float top, float bottom) {
    padding_top_ = static_cast<int>(std::lround(top));
    padding_bottom_ = static_cast<int>(std::lround(bottom));
    update_scroll_range();
    viewport()->update();
}

void ListView::set_text_size_rem(float size_rem) {
    setFont(detail::font_at_rem(font(), size_rem));
    viewport()->update();
}

int ListView::row_height() const {
    // Rounded once per row, so that row tops are exact multiples and painting and hit testing
    // cannot drift apart.
    return static_cast<int>(std::lround(rem_px(kRowHeightRem)));
}

int ListView::content_height() const {
    return padding_top_ + padding_bottom_ + static_cast<int>(items_.size()) * row_height();
}

QRect ListView::row_rect(std::size_t index) const {
    const int top =
        padding_top_ + static_cast<int>(index) * row_height() - verticalScrollBar()->value();
    return {0, top, viewport()->width(), row_height()};
}

std::optional<std::size_t> ListView::row_at(QPoint viewport_point) const {
    if (!viewport()->rect().contains(viewport_point)) {
        return std::nullopt;
    }
    // Converts to list coordinates, the inverse of row_rect(): y 10 with scroll 50 and top padding
    // 4 gives 56, which is row 2 when rows are 28 px high.
    const int y = viewport_point.y() + verticalScrollBar()->value() - padding_top_;
    // Must come before the division, which rounds toward zero: -5 / 28 is 0 and would report the
    // top padding as the first row.
    if (y < 0) {
        return std::nullopt;
    }
    const auto row = static_cast<std::size_t>(y / row_height());
    if (row >= items_.size()) {
        return std::nullopt;
    }
    return row;
}

QSize ListView::sizeHint() const {
    // The height hint stops at 600 pixels; longer lists scroll.
    return {static_cast<int>(rem_px(15.0F)), std::min(content_height(), 600)};
}

void ListView::update_scroll_range() {
    QScrollBar* bar = verticalScrollBar();
    // When the content fits, the range collapses to 0 and the bar, shown as needed, disappears.
    bar->setRange(0, std::max(0, content_height() - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(row_height());
}

void ListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    update_scroll_range();
    if (pending_reveal_ && isVisible()) {
        apply_pending_reveal();
    }
}

void ListView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    if (items_.empty()) {
        return;
    }
    const Theme& colors = theme();
    const int row_h = row_height();
    const int scroll = verticalScrollBar()->value();
    // Only rows that touch the viewport are drawn, both ends included. With scroll 60, top padding
    // 4, view height 100 and 28 px rows, these are rows 2 (56 / 28) to 5 (156 / 28). The clamps
    // cover the padding above and the space below the last row.
    const int first = std::max(0, (scroll - padding_top_) / row_h);
    const int last = std::min(static_cast<int>(items_.size()) - 1,
                              (scroll - padding_top_ + viewport()->height()) / row_h);
    const qreal inset = rem_px(kRowInsetRem);
    const qreal radius = rem_px(kRowRadiusRem);
    const QColor text_color = palette().color(QPalette::WindowText);
    QFont regular = font();
    QFont selected_font = font();
    selected_font.setWeight(QFont::Medium);
    for (int i = first; i <= last; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const ListItem& item = items_[index];
        const QRect row = row_rect(index);
        // One pixel off the top and bottom leaves a two-pixel gap between the backgrounds of
        // neighbouring rows.
        const QRectF look = QRectF(row).adjusted(inset, 1.0, -inset, -1.0);
        // Selection wins over hover, so a selected row does not change under the pointer.
        if (item.selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colors.color(ColorName::ListSelected));
            painter.drawRoundedRect(look, radius, radius);
        } else if (hovered_ == index) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colors.color(ColorName::ListHover));
            painter.drawRoundedRect(look, radius, radius);
        }
        const QFont& row_font = item.selected ? selected_font : regular;
        painter.setFont(row_font);
        painter.setPen(item.selected ? colors.color(ColorName::Foreground) : text_color);
        const int left = static_cast<int>(std::lround(item.left_padding_px));
        const int right = static_cast<int>(std::lround(rem_px(kRightPaddingRem)));
        const QRect text_rect = row.adjusted(left, 0, -right, 0);
        // Measured with the font the row is drawn in, because the heavier selected font can need
        // more width.
        const QString shown =
            QFontMetrics(row_font).elidedText(item.text, Qt::ElideRight, text_rect.width());
        painter.drawText(text_rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
}

void ListView::set_hovered(std::optional<std::size_t> row) {
    if (hovered_ != row) {
        hovered_ = row;
        viewport()->update();
    }
}

void ListView::mouseMoveEvent(QMouseEvent* event) {
    set_hovered(row_at(event->position().toPoint()));
    QAbstractScrollArea::mouseMoveEvent(event);
}

void ListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = row_at(event->position().toPoint());
    }
    event->accept();
}

void ListView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const auto row = row_at(event->position().toPoint());
        // Copied and cleared before the handlers run, since they may call set_items() or otherwise
        // change this list.
        const auto pressed = pressed_;
        pressed_.reset();
        // Press and release must hit the same row, so dragging to another row cancels the click.
        if (row && row == pressed) {
            emit row_clicked(*row);
            if (on_click_) {
                on_click_(*row);
            }
        }
    }
    event->accept();
}

void ListView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    if (pending_reveal_) {
        apply_pending_reveal();
    }
}

bool ListView::viewportEvent(QEvent* event) {
    // The viewport, not the scroll area, gets the leave event for the rows. Without this the last
    // hovered row would stay highlighted.
    if (event->type() == QEvent::Leave) {
        set_hovered(std::nullopt);
    }
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace ui
