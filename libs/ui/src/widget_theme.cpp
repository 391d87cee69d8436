#include "widget_theme.h"

#include <ui/units.h>

#include <QPalette>
#include <QToolTip>

namespace ui::detail {

void follow_theme(QWidget* widget, std::function<void()> on_change) {
    QObject::connect(&theme(), &Theme::changed, widget, [widget, on_change = std::move(on_change)] {
        if (on_change) {
            on_change();
        }
        widget->update();
    });
}

QFont font_at_rem(const QFont& base, float size_rem) {
    QFont font = base;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(rem_px(size_rem)))));
    return font;
}

namespace {

void apply_tooltip_palette() {
    QPalette palette = QToolTip::palette();
    palette.setColor(QPalette::ToolTipBase, theme().color(ColorName::Background));
    palette.setColor(QPalette::ToolTipText, theme().color(ColorName::Foreground));
    palette.setColor(QPalette::Window, theme().color(ColorName::Background));
    palette.setColor(QPalette::WindowText, theme().color(ColorName::Foreground));
    QToolTip::setPalette(palette);
}

} // namespace

void ensure_tooltip_palette() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    apply_tooltip_palette();
    QObject::connect(&theme(), &Theme::changed, &theme(), [] { apply_tooltip_palette(); });
}

} // namespace ui::detail
