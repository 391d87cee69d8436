/*
 * Keeps widgets, scroll bars and tooltips in step with the shared theme. Colours are read from
 * theme() each time a helper runs, and Theme::changed triggers the next run. Connections made for
 * a widget or scroll bar use that object as their context, so Qt drops them when it is destroyed.
 */
#include "widget_theme.h"

#include <ui/units.h>

#include <QPalette>
#include <QScrollBar>
#include <QToolTip>

namespace ui::detail {

void follow_theme(QWidget* widget, std::function<void()> on_change) {
    // Every call adds a connection, so calling twice for one widget runs both callbacks on each
    // change.
    QObject::connect(&theme(), &Theme::changed, widget, [widget, on_change = std::move(on_change)] {
        if (on_change) {
            on_change();
        }
        widget->update();
    });
}

QFont font_at_rem(const QFont& base, float size_rem) {
    QFont font = base;
    // Qt does not accept a pixel size of 0 or less, hence the floor: with a 16 px base, 0.875 rem
    // gives 14, while 0.01 rem rounds to 0 and becomes 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(rem_px(size_rem)))));
    return font;
}

namespace {

void apply_tooltip_palette() {
    // Starting from the current palette leaves the roles not set below as they were.
    QPalette palette = QToolTip::palette();
    palette.setColor(QPalette::ToolTipBase, theme().color(ColorName::Background));
    palette.setColor(QPalette::ToolTipText, theme().color(ColorName::Foreground));
    palette.setColor(QPalette::Window, theme().color(ColorName::Background));
    palette.setColor(QPalette::WindowText, theme().color(ColorName::Foreground));
    QToolTip::setPalette(palette);
}

} // namespace

namespace {

QString css_color(const QColor& color) {
    // Alpha is a fraction with three decimals, so 0.35 is written as 0.350.
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 3);
}

void apply_scroll_bar_style(QScrollBar* bar) {
    const QColor handle = with_opacity(theme().color(ColorName::MutedForeground), 0.35F);
    const QColor hovered = with_opacity(theme().color(ColorName::MutedForeground), 0.6F);
    bar->setStyleSheet(
        QStringLiteral(
            "QScrollBar { background: transparent; border: none; margin: 0; }"
            "QScrollBar:vertical { width: 10px; }"
            "QScrollBar:horizontal { height: 10px; }"
            "QScrollBar::handle { background: %1; border-radius: 3px; margin: 2px; }"
            "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %2; }"
            "QScrollBar::handle:vertical { min-height: 24px; }"
            "QScrollBar::handle:horizontal { min-width: 24px; }"
            "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
            "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
            .arg(css_color(handle), css_color(hovered)));
}

} // namespace

void style_scroll_bar(QScrollBar* bar) {
    apply_scroll_bar_style(bar);
    // The colours are baked into the style sheet as text, so a repaint alone would keep the old
    // ones.
    QObject::connect(&theme(), &Theme::changed, bar, [bar] { apply_scroll_bar_style(bar); });
}

void ensure_tooltip_palette() {
    // Without this flag each call would add one more connection to the theme.
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    apply_tooltip_palette();
    QObject::connect(&theme(), &Theme::changed, &theme(), [] { apply_tooltip_palette(); });
}

} // namespace ui::detail
