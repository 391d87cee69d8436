/*
 * Holds the light and dark colour sets and decides which one the application shows. The choice
 * comes from the mode and, when that follows the system, from the last reported system appearance.
 * Both setters compare the effective darkness before and after, and call apply() only if it
 * flipped; that pushes the palette to Qt, repaints widgets, emits changed() and asks the scheduler
 * for a frame. Until install() has run, a flip reaches listeners and the scheduler but leaves the
 * application's palette alone.
 */
#include "ui/theme.h"

#include "system_appearance.h"
#include "ui/scheduler.h"
#include "ui/units.h"

#include <QApplication>
#include <QFontDatabase>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>

namespace ui {

namespace {

// Indexed by the enumerator's value, so the order must match ColorName. A missing entry at the end
// would still compile and leave an empty name; one too many would not compile.
constexpr std::array<std::string_view, kColorNameCount> kColorNames = {
    "background",
    "foreground",
    "border",
    "muted",
    "muted.foreground",
    "secondary.foreground",
    "link",
    "danger.background",
    "danger.foreground",
    "warning.background",
    "warning.foreground",
    "sidebar.background",
    "sidebar.foreground",
    "sidebar.border",
    "status_bar.border",
    "selection",
    "selection.foreground",
    "list.hover",
    "list.selected",
    "button.hover",
    "button.pressed",
    "input.border",
    "focus_ring",
    "accent",
    "overlay",
};

struct Entry {
    ColorName name;
    QRgb rgba;
};

// Entries are placed by name, so their order in the tables below is free. If a name appears twice,
// the later entry wins.
ColorSet make_set(bool dark, std::initializer_list<Entry> entries) {
    ColorSet set;
    set.dark = dark;
    for (const Entry& entry : entries)
        set.colors[static_cast<int>(entry.name)] = QColor::fromRgba(entry.rgba);
    return set;
}

using enum ColorName;

// Cool greys with one blue accent. Text colours keep at least 4.5:1 against the fills they
// are drawn on (the theme test checks the pairs). The danger colour is strong enough to serve
// as text (error headings, the status-line notice) and, faded, as a border; the warning colour
// is a highlight fill that stays visible at 30 % and keeps body text readable on it.
const ColorSet kLight = make_set(false, {
                                            {Background, 0xffffffff},
                                            {Foreground, 0xff1f2328},
                                            {Border, 0xffd8dee4},
                                            {Muted, 0xfff3f4f6},
                                            {MutedForeground, 0xff59636e},
                                            {SecondaryForeground, 0xff424a53},
                                            {Link, 0xff0969da},
                                            {DangerBackground, 0xffcf222e},
                                            {DangerForeground, 0xffffffff},
                                            {WarningBackground, 0xfff2c94c},
                                            {WarningForeground, 0xff1f2328},
                                            {SidebarBackground, 0xfff7f8fa},
                                            {SidebarForeground, 0xff2b3038},
                                            {SidebarBorder, 0xffe2e5e9},
                                            {StatusBarBorder, 0xffe2e5e9},
                                            {Selection, 0xffb6d6fb},
                                            {SelectionForeground, 0xff1f2328},
                                            {ListHover, 0xffeceef1},
                                            {ListSelected, 0xffdde7f5},
                                            {ButtonHover, 0xffeceef1},
                                            {ButtonPressed, 0xffdfe2e6},
                                            {InputBorder, 0xffc9d0d8},
                                            {FocusRing, 0xff2f81f7},
                                            {Accent, 0xff0969da},
                                            {Overlay, 0x8c000000},
                                        });

// The danger pair is reversed against the light set: a brighter fill with dark text on it. Overlay
// is the one translucent entry, with alpha 0xb3 or about 70 %, against 0x8c or about 55 % in the
// light set.
const ColorSet kDark = make_set(true, {
                                          {Background, 0xff16181d},
                                          {Foreground, 0xffe6e8eb},
                                          {Border, 0xff30343b},
                                          {Muted, 0xff1f2329},
                                          {MutedForeground, 0xff9aa3ad},
                                          {SecondaryForeground, 0xffb8c0c9},
                                          {Link, 0xff6cb6ff},
                                          {DangerBackground, 0xfff47067},
                                          {DangerForeground, 0xff16181d},
                                          {WarningBackground, 0xff8a5a00},
                                          {WarningForeground, 0xffe6e8eb},
                                          {SidebarBackground, 0xff1b1e23},
                                          {SidebarForeground, 0xffd5d9de},
                                          {SidebarBorder, 0xff2a2e35},
                                          {StatusBarBorder, 0xff2a2e35},
                                          {Selection, 0xff264f78},
                                          {SelectionForeground, 0xffe6e8eb},
                                          {ListHover, 0xff252930},
                                          {ListSelected, 0xff2b3a52},
                                          {ButtonHover, 0xff262a31},
                                          {ButtonPressed, 0xff30353d},
                                          {InputBorder, 0xff3b4049},
                                          {FocusRing, 0xff4c8dff},
                                          {Accent, 0xff4c8dff},
                                          {Overlay, 0xb3000000},
                                      });

// Undoes the sRGB curve for each channel, then weights by how bright the eye sees it. Black gives
// 0, white gives 1, and the middle grey 0x80 only about 0.22. Alpha is ignored, so a translucent
// colour counts as opaque.
double relative_luminance(const QColor& color) {
    auto channel = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

} // namespace

std::string_view color_name_text(ColorName name) {
    const int index = static_cast<int>(name);
    return index >= 0 && index < kColorNameCount ? kColorNames[index] : std::string_view();
}

std::optional<ColorName> color_name_from_text(std::string_view dotted) {
    // An alias that works in this direction only; color_name_text() returns the name from the
    // table.
    if (dotted == "muted.background")
        return Muted;
    for (int i = 0; i < kColorNameCount; ++i) {
        if (kColorNames[i] == dotted)
            return static_cast<ColorName>(i);
    }
    return std::nullopt;
}

QColor with_opacity(QColor color, float factor) {
    // NaN needs its own test because std::clamp would hand it back unchanged. The result
    // multiplies the alpha already there: 0.5 on a colour with alpha 0.8 gives 0.4.
    const float clamped = std::isnan(factor) ? 0.0f : std::clamp(factor, 0.0f, 1.0f);
    color.setAlphaF(color.alphaF() * clamped);
    return color;
}

// The order of the arguments does not matter. The result runs from 1 for equal colours to 21 for
// black on white, 1.05 / 0.05; adding 0.05 also keeps black from causing a division by zero.
double contrast_ratio(const QColor& a, const QColor& b) {
    const double la = relative_luminance(a);
    const double lb = relative_luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

const ColorSet& light_colors() {
    return kLight;
}
const ColorSet& dark_colors() {
    return kDark;
}

Theme::Theme(QObject* parent)
    : QObject(parent) {}

std::optional<QColor> Theme::color(std::string_view dotted) const {
    if (const std::optional<ColorName> name = color_name_from_text(dotted))
        return color(*name);
    return std::nullopt;
}

bool Theme::is_dark() const {
    switch (mode_) {
    case ThemeMode::Light:
        return false;
    case ThemeMode::Dark:
        return true;
    case ThemeMode::FollowSystem:
        break;
    }
    return system_dark_;
}

// Going from FollowSystem to Dark on a dark system stores the mode but changes no colour, so
// changed() is not emitted. Code that shows the mode itself cannot rely on that signal.
void Theme::set_mode(ThemeMode mode) {
    if (mode == mode_)
        return;
    // Must be read before mode_ is assigned, or the comparison below would never see a difference.
    const bool was_dark = is_dark();
    mode_ = mode;
    if (is_dark() != was_dark)
        apply();
}

void Theme::set_system_dark(bool dark) {
    if (dark == system_dark_)
        return;
    const bool was_dark = is_dark();
    // Stored even while the mode is fixed to light or dark, so a later switch to FollowSystem
    // starts from the current value.
    system_dark_ = dark;
    if (is_dark() != was_dark)
        apply();
}

// Fills the three groups explicitly, as Qt would otherwise keep its own colours for them. The
// disabled group differs only in its muted text; backgrounds and edges are the same throughout.
QPalette Theme::palette() const {
    const ColorSet& set = colors();
    QPalette palette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? set[MutedForeground] : set[Foreground];
        palette.setColor(group, QPalette::Window, set[Background]);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, set[Background]);
        palette.setColor(group, QPalette::AlternateBase, set[Muted]);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Button, set[Background]);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::BrightText, set[DangerForeground]);
        palette.setColor(group, QPalette::ToolTipBase, set[Muted]);
        palette.setColor(group, QPalette::ToolTipText, set[Foreground]);
        palette.setColor(group, QPalette::PlaceholderText, set[MutedForeground]);
        palette.setColor(group, QPalette::Highlight, set[Selection]);
        palette.setColor(group, QPalette::HighlightedText, set[SelectionForeground]);
        palette.setColor(group, QPalette::Link, set[Link]);
        palette.setColor(group, QPalette::LinkVisited, set[Link]);
        palette.setColor(group, QPalette::Mid, set[Border]);
        palette.setColor(group, QPalette::Midlight, set[Muted]);
        palette.setColor(group, QPalette::Light, set[Background]);
        palette.setColor(group, QPalette::Dark, set[Border]);
        palette.setColor(group, QPalette::Shadow, set[Border]);
    }
    return palette;
}

QFont Theme::base_font() const {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // QFont does not accept a pixel size of zero or less, hence the lower limit of 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(rem_base_px()))));
    // Prefer a sans serif; fontconfig supplies CJK glyphs from a fallback family.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont Theme::monospace_font(float size_px) {
    // Looked up once: elements ask for it on every layout.
    static const QFont fixed = [] {
        QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        f.setStyleHint(QFont::Monospace);
        return f;
    }();
    QFont font = fixed;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size_px))));
    return font;
}

void Theme::install() {
    if (installed_)
        return;
    installed_ = true;
    // Assigned directly and not through set_system_dark(), which might call apply() too early; the
    // call at the end of this method covers both the mode and the system value.
    system_dark_ = detail::system_prefers_dark();
    // The notification may come from a watcher thread; hop to the theme's thread.
    detail::watch_system_appearance([this](bool dark) {
        QMetaObject::invokeMethod(
            this, [this, dark] { set_system_dark(dark); }, Qt::QueuedConnection);
    });
    QGuiApplication::setFont(base_font());
    apply();
}

// Runs after the new state is stored, so slots connected to changed() already read the new
// colours. The palette is set before the signal, so a slot that starts from the application
// palette gets the new one.
void Theme::apply() {
    if (installed_ && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setPalette(palette());
        // Widgets that paint from theme colours rather than the palette repaint too; update()
        // only schedules a paint, so this is cheap even for many widgets.
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            for (QWidget* widget : QApplication::allWidgets())
                widget->update();
        }
    }
    emit changed();
    // Repeated requests before the next frame collapse into one, because the scheduler ignores
    // them while one is pending.
    scheduler().request_redraw();
}

// Created on first use, and a QObject belongs to the thread that creates it. The first call
// therefore decides where the queued appearance changes from install() are delivered, so it should
// come from the GUI thread.
Theme& theme() {
    static Theme instance;
    return instance;
}

} // namespace ui
