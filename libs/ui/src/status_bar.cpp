/*
 * Lays out two replaceable widgets in a thin bar: the left one takes the spare width, the right
 * one keeps its preferred width. The bar owns whatever sits in either slot and deletes it on
 * replacement. Colours come from the theme and are set again when it changes.
 */
#include <ui/status_bar.h>

#include "widget_theme.h"

#include <ui/units.h>

#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace ui {

namespace {

int rem_int(float rem) {
    return static_cast<int>(std::lround(rem_px(rem)));
}

} // namespace

StatusBar::StatusBar(QWidget* parent)
    : QWidget(parent)
    , layout_(new QHBoxLayout(this)) {
    setObjectName(QStringLiteral("status-bar"));
    layout_->setContentsMargins(rem_int(0.5F), rem_int(0.25F), rem_int(0.5F), rem_int(0.25F));
    layout_->setSpacing(rem_int(0.5F));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFont(detail::font_at_rem(font(), 0.75F));
    set_left(new QWidget);
    set_right(new QWidget);
    refresh_palette();
    detail::follow_theme(this, [this] { refresh_palette(); });
}

// Keeps both slots filled: null puts in an empty widget, so the left part stays at layout index 0
// and the right one at 1.
void StatusBar::replace_part(QWidget*& slot, QWidget* part, int index, int stretch) {
    // Setting the same widget again must stop here; going on would delete it and then insert the
    // dangling pointer.
    if (slot == part) {
        return;
    }
    if (slot != nullptr) {
        layout_->removeWidget(slot);
        delete slot;
    }
    slot = part != nullptr ? part : new QWidget;
    layout_->insertWidget(index, slot, stretch, Qt::AlignVCenter);
}

void StatusBar::set_left(QWidget* part) {
    replace_part(left_, part, 0, 1);
}

void StatusBar::set_right(QWidget* part) {
    replace_part(right_, part, 1, 0);
}

void StatusBar::refresh_palette() {
    // Window text is what child labels inherit; an explicit palette on a child wins.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, theme().color(ColorName::MutedForeground));
    palette.setColor(QPalette::Text, theme().color(ColorName::MutedForeground));
    setPalette(palette);
}

void StatusBar::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), theme().color(ColorName::Background));
    painter.fillRect(QRect(0, 0, width(), 1), theme().color(ColorName::StatusBarBorder));
}

} // namespace ui
