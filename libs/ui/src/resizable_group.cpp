/*
 * Lays out panels side by side and lets the user drag the boundaries between them. Sized panels
 * carry a wanted width in width_px, and flexible ones share what is left. A handle turns mouse
 * movement into drag_boundary, which picks the panel to change and calls set_panel_width; that
 * limits the width, lays out again and emits panel_resized. Changes to panels, visibility or group
 * size all end in relayout, the only place that sets child geometry. It may draw a panel narrower
 * or wider than its wanted width without changing that width.
 */
#include <ui/resizable_group.h>

#include "widget_theme.h"

#include <ui/units.h>

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// The handle straddles the boundary, so it takes no width from the panels.
constexpr float kHandleWidthRem = 0.375F;
constexpr float kHandleLineWidthPx = 2.0F;

} // namespace

// Belongs to the boundary on the right of panel boundary_. It remembers where a drag began and
// leaves the limits and the layout to the group.
class ResizeHandle : public QWidget {
public:
    ResizeHandle(ResizableGroup* group, int boundary)
        : QWidget(group)
        , group_(group)
        , boundary_(boundary) {
        setCursor(Qt::SplitHCursor);
        setAttribute(Qt::WA_Hover);
        setObjectName(QStringLiteral("resize-handle"));
        detail::follow_theme(this);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        // Draws nothing at rest, but the widget stays in place to receive the mouse.
        if (!dragging_ && !underMouse()) {
            return;
        }
        QPainter painter(this);
        const qreal x = (width() - kHandleLineWidthPx) / 2.0;
        painter.fillRect(
            QRectF(x, 0, kHandleLineWidthPx, height()),
            with_opacity(theme().color(ColorName::FocusRing), dragging_ ? 1.0F : 0.6F));
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            return;
        }
        const int target = group_->resize_target(boundary_);
        if (target < 0) {
            return;
        }
        dragging_ = true;
        // Global coordinates, because the handle moves with the boundary during the drag and local
        // ones would shift under the pointer.
        press_x_ = event->globalPosition().x();
        // The drag starts from the width on screen, which can differ from the wanted width. Moves
        // are measured from the press, not from the last event, so a panel held at its limit
        // follows again only once the pointer is back there.
        start_width_ = static_cast<float>(group_->panel_width(target));
        update();
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (dragging_) {
            const auto delta = static_cast<float>(event->globalPosition().x() - press_x_);
            group_->drag_boundary(boundary_, start_width_, delta);
        }
    }

    void mouseReleaseEvent(QMouseEvent* /*event*/) override {
        dragging_ = false;
        update();
    }

    bool event(QEvent* event) override {
        // WA_Hover makes Qt send these events; the repaint shows or removes the line.
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
            update();
        }
        return QWidget::event(event);
    }

private:
    ResizableGroup* group_;
    int boundary_;
    bool dragging_ = false;
    qreal press_x_ = 0;
    float start_width_ = 0;
};

ResizableGroup::ResizableGroup(const QString& id, QWidget* parent)
    : QWidget(parent) {
    setObjectName(id);
}

int ResizableGroup::add_panel(QWidget* content, PanelOptions options) {
    Panel panel;
    panel.content = content;
    panel.options = options;
    panel.options.min_width_px = std::max(0.0F, options.min_width_px);
    // Raises the maximum to the minimum if needed, since std::clamp requires ordered limits: 200
    // and 150 become 200 and 200.
    panel.options.max_width_px = std::max(panel.options.min_width_px, options.max_width_px);
    content->setParent(this);
    // Has to follow setParent, which hides a widget when its parent changes.
    content->setVisible(options.shown);
    const int index = static_cast<int>(panels_.size());
    panels_.push_back(panel);
    // The initial width is dereferenced only for sized panels; flexible ones need none.
    if (is_sized(panels_.back())) {
        panels_.back().width_px = clamp_width(panels_.back(), *options.initial_width_px);
    }
    // Each panel gets a handle, even the last one; relayout shows only those with something to
    // resize.
    panels_.back().handle = new ResizeHandle(this, index);
    relayout();
    return index;
}

QWidget* ResizableGroup::panel(int index) const {
    return index >= 0 && index < panel_count() ? panels_[static_cast<std::size_t>(index)].content
                                               : nullptr;
}

void ResizableGroup::set_panel_shown(int index, bool shown) {
    if (index < 0 || index >= panel_count()) {
        return;
    }
    Panel& panel = panels_[static_cast<std::size_t>(index)];
    if (panel.options.shown == shown) {
        return;
    }
    // width_px is left alone, so a sized panel shown again still has its wanted width.
    panel.options.shown = shown;
    panel.content->setVisible(shown);
    relayout();
}

bool ResizableGroup::panel_shown(int index) const {
    return index >= 0 && index < panel_count() &&
           panels_[static_cast<std::size_t>(index)].options.shown;
}

int ResizableGroup::panel_width(int index) const {
    if (!panel_shown(index)) {
        return 0;
    }
    return panels_[static_cast<std::size_t>(index)].content->width();
}

float ResizableGroup::clamp_width(const Panel& panel, float width_px) const {
    // std::clamp would pass NaN through, and it would then spread to every position in relayout.
    // Infinity ends at the minimum too, not at the maximum.
    if (!std::isfinite(width_px)) {
        width_px = panel.options.min_width_px;
    }
    return std::clamp(width_px, panel.options.min_width_px, panel.options.max_width_px);
}

void ResizableGroup::set_panel_width(int index, float width_px) {
    if (index < 0 || index >= panel_count()) {
        return;
    }
    Panel& panel = panels_[static_cast<std::size_t>(index)];
    if (!is_sized(panel)) {
        return;
    }
    // Leave the other panels at least their minimum.
    float others = 0.0F;
    for (const Panel& other : panels_) {
        if (&other == &panel || !other.options.shown) {
            continue;
        }
        // Sized panels are counted at their wanted width, flexible ones at their minimum. In a
        // 1000 px group with another sized panel of 250 and a flexible minimum of 300, this panel
        // can get at most 450.
        others += is_sized(other) ? other.width_px : other.options.min_width_px;
    }
    // Before its first layout the group's width means nothing yet; the layout itself lets
    // sized panels give way when the group turns out too narrow.
    if (last_width_ > 0) {
        width_px = std::min(width_px, static_cast<float>(width()) - others);
    }
    // Limits come last, so the panel's own minimum wins even when the others leave less room.
    panel.width_px = clamp_width(panel, width_px);
    relayout();
    // Reports the width after the layout, which may differ from the one asked for.
    emit panel_resized(index, panel_width(index));
}

int ResizableGroup::resize_target(int boundary) const {
    // The boundary lies between panel `boundary` and the next shown panel.
    if (boundary < 0 || boundary >= panel_count()) {
        return -1;
    }
    // With sized A, flexible B and sized C, boundary 0 changes A and boundary 1 changes C. Between
    // two flexible panels there is nothing to resize, so the result is -1.
    if (is_sized(panels_[static_cast<std::size_t>(boundary)])) {
        return boundary;
    }
    for (int next = boundary + 1; next < panel_count(); ++next) {
        const Panel& panel = panels_[static_cast<std::size_t>(next)];
        if (panel.options.shown) {
            return is_sized(panel) ? next : -1;
        }
    }
    return -1;
}

void ResizableGroup::drag_boundary(int boundary, float start_width_px, float delta_px) {
    const int target = resize_target(boundary);
    if (target < 0) {
        return;
    }
    // Moving right widens a panel on the left of the boundary and narrows one on the right: from
    // 300 with a delta of 40, the result is 340 or 260.
    set_panel_width(target,
                    target == boundary ? start_width_px + delta_px : start_width_px - delta_px);
}

QWidget* ResizableGroup::handle_after(int index) const {
    if (index < 0 || index >= panel_count()) {
        return nullptr;
    }
    QWidget* handle = panels_[static_cast<std::size_t>(index)].handle;
    // isVisibleTo looks only at hiding below the group, so the answer also holds before the window
    // is shown.
    return handle->isVisibleTo(this) ? handle : nullptr;
}

QSize ResizableGroup::minimumSizeHint() const {
    float width = 0.0F;
    for (const Panel& panel : panels_) {
        if (panel.options.shown) {
            width += panel.options.min_width_px;
        }
    }
    return {static_cast<int>(std::ceil(width)), 0};
}

QSize ResizableGroup::sizeHint() const {
    float width = 0.0F;
    for (const Panel& panel : panels_) {
        if (panel.options.shown) {
            width += is_sized(panel) ? panel.width_px : rem_px(20.0F);
        }
    }
    return {static_cast<int>(std::ceil(width)), static_cast<int>(rem_px(20.0F))};
}

void ResizableGroup::resizeEvent(QResizeEvent* /*event*/) {
    // The first resize has no earlier width to scale from. Going from 1000 to 1200 turns a wanted
    // width of 250 into 300, within the panel's limits; fixed panels keep theirs.
    if (last_width_ > 0 && width() != last_width_) {
        const float scale = static_cast<float>(width()) / static_cast<float>(last_width_);
        for (Panel& panel : panels_) {
            if (is_sized(panel) && !panel.options.fixed) {
                panel.width_px = clamp_width(panel, panel.width_px * scale);
            }
        }
    }
    // A value above 0 also tells set_panel_width that the group's width can be used as a limit.
    last_width_ = width();
    relayout();
}

void ResizableGroup::relayout() {
    const auto total = static_cast<float>(width());
    float sized = 0.0F;
    float flexible_min = 0.0F;
    int flexible_count = 0;
    int last_shown = -1;
    for (int i = 0; i < panel_count(); ++i) {
        const Panel& panel = panels_[static_cast<std::size_t>(i)];
        if (!panel.options.shown) {
            continue;
        }
        last_shown = i;
        if (is_sized(panel)) {
            sized += panel.width_px;
        } else {
            ++flexible_count;
            flexible_min += panel.options.min_width_px;
        }
    }
    // When the sized panels leave too little room, they give way, down to their minimum; the
    // wanted widths stay, so they come back once the group is wide enough again.
    const float overflow = std::max(0.0F, sized + flexible_min - total);
    // With 600 px of sized panels, a flexible minimum of 300 and a total of 800, the overflow is
    // 100 and shrink is 1 - 100/600, about 0.83. The sized panels take 500 and leave 300. The
    // check on sized avoids a division by zero.
    const float shrink = sized > 0.0F ? std::max(0.0F, 1.0F - overflow / sized) : 1.0F;
    const float flexible_each = flexible_count > 0 ? std::max(0.0F, total - sized * shrink) /
                                                         static_cast<float>(flexible_count)
                                                   : 0.0F;

    float x = 0.0F;
    for (int i = 0; i < panel_count(); ++i) {
        Panel& panel = panels_[static_cast<std::size_t>(i)];
        panel.handle->hide();
        if (!panel.options.shown) {
            continue;
        }
        float w = is_sized(panel) ? std::max(panel.options.min_width_px, panel.width_px * shrink)
                                  : std::max(panel.options.min_width_px, flexible_each);
        // The last shown panel takes the rest if it is flexible, or if no panel is, so the row
        // ends at the group's edge. A sized last panel next to flexible ones keeps its own width.
        if (i == last_shown && (flexible_count == 0 || !is_sized(panel))) {
            w = std::max(0.0F, total - x);
        }
        // The edges are rounded, not the widths, so neighbours share an edge without gaps. Three
        // equal panels in 100 px have edges at 0, 33, 67 and 100.
        const int left = static_cast<int>(std::lround(x));
        const int right = static_cast<int>(std::lround(x + w));
        panel.content->setGeometry(left, 0, right - left, height());
        x += w;
        if (i != last_shown && resize_target(i) >= 0) {
            const int handle_width = static_cast<int>(std::lround(rem_px(kHandleWidthRem)));
            // Centred on the boundary: at 300 with a 6 px handle it covers 297 to 303.
            panel.handle->setGeometry(right - handle_width / 2, 0, handle_width, height());
            panel.handle->show();
            // The handle overlaps the next panel, whose content could otherwise lie above it and
            // take the mouse.
            panel.handle->raise();
        }
    }
}

} // namespace ui
