#pragma once

// Helpers shared by the widgets: following the theme and the rem-based fonts.

#include <ui/theme.h>

#include <QFont>
#include <QWidget>

#include <functional>

class QScrollBar;

namespace ui::detail {

// Repaints `widget` whenever the theme changes, and runs `on_change` first when one is given
// (for widgets that cache colours in a palette or a child).
void follow_theme(QWidget* widget, std::function<void()> on_change = {});

// The widget's font at a size given in rem.
QFont font_at_rem(const QFont& base, float size_rem);

// Gives a scroll bar the layer's thin look (no arrow buttons, a rounded handle in theme
// colours) and keeps it in line with the theme. Only that bar is styled.
void style_scroll_bar(QScrollBar* bar);

// Keeps the tooltip palette in line with the theme; cheap after the first call.
void ensure_tooltip_palette();

} // namespace ui::detail
