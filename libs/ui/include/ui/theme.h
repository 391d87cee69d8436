#pragma once

// The colour theme every element and widget of the layer draws from.
//
// Two colour sets, light and dark, hold the named colours. The process-wide theme picks one
// of them by its mode: light, dark, or following the system appearance (which it watches
// while following). `changed()` fires whenever the colours in effect change; the layer then
// updates the application palette and asks the scheduler for a redraw, so a theme change
// shows at the next frame.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>

#include <cstdint>
#include <optional>
#include <string_view>

namespace ui {

enum class ThemeMode : std::uint8_t { FollowSystem = 0, Light = 1, Dark = 2 };

// The named colours. Dotted names ("sidebar.background") map onto these one to one; see
// color_name_text().
enum class ColorName : std::uint8_t {
    Background,          // "background": window and document
    Foreground,          // "foreground": body text
    Border,              // "border"
    Muted,               // "muted" (also "muted.background"): quiet fills, code blocks
    MutedForeground,     // "muted.foreground": secondary text, placeholders, status line
    SecondaryForeground, // "secondary.foreground": icons and labels of quiet buttons
    Link,                // "link"
    DangerBackground,    // "danger.background": the error colour; readable as text on background
    DangerForeground,    // "danger.foreground": text on a danger.background fill
    WarningBackground,   // "warning.background": highlight fill (search matches)
    WarningForeground,   // "warning.foreground": text on a warning.background fill
    SidebarBackground,   // "sidebar.background"
    SidebarForeground,   // "sidebar.foreground"
    SidebarBorder,       // "sidebar.border"
    StatusBarBorder,     // "status_bar.border"
    Selection,           // "selection": selected text background
    SelectionForeground, // "selection.foreground"
    ListHover,           // "list.hover"
    ListSelected,        // "list.selected"
    ButtonHover,         // "button.hover"
    ButtonPressed,       // "button.pressed"
    InputBorder,         // "input.border"
    FocusRing,           // "focus_ring"
    Accent,              // "accent": the current-match highlight, primary actions
    Overlay,             // "overlay": the dimmed layer behind full-screen viewers
    Count
};

inline constexpr int kColorNameCount = static_cast<int>(ColorName::Count);

// The dotted name of a colour ("sidebar.background").
std::string_view color_name_text(ColorName name);
// The colour of a dotted name; "muted.background" is accepted for "muted".
std::optional<ColorName> color_name_from_text(std::string_view dotted);

// `color` with its alpha multiplied by `factor`, the factor clamped to 0..1 (NaN counts as 0).
QColor with_opacity(QColor color, float factor);

// WCAG 2 contrast ratio of two opaque colours, 1..21.
double contrast_ratio(const QColor& a, const QColor& b);

// One full set of named colours.
struct ColorSet {
    QColor colors[kColorNameCount];
    bool dark = false;

    QColor operator[](ColorName name) const { return colors[static_cast<int>(name)]; }
};

const ColorSet& light_colors();
const ColorSet& dark_colors();

class Theme : public QObject {
    Q_OBJECT
public:
    explicit Theme(QObject* parent = nullptr);

    QColor color(ColorName name) const { return colors()[name]; }
    // Lookup by dotted name; nothing for an unknown name.
    std::optional<QColor> color(std::string_view dotted) const;
    const ColorSet& colors() const { return is_dark() ? dark_colors() : light_colors(); }
    bool is_dark() const;

    ThemeMode mode() const { return mode_; }
    // Emits changed() when the colours in effect change.
    void set_mode(ThemeMode mode);

    // What the system appearance last reported. The theme watches the system itself once
    // install() has run; this is also how tests simulate a change.
    bool system_dark() const { return system_dark_; }
    void set_system_dark(bool dark);

    // A QPalette built from the current colours.
    QPalette palette() const;
    // The base text font: the system sans serif at the base size (16 px = 1 rem); CJK text
    // falls back through fontconfig.
    QFont base_font() const;
    // A monospace font at `size_px` for code.
    static QFont monospace_font(float size_px);

    // Applies palette and font to the application, reads the system appearance and starts
    // watching it. Call once after the QApplication exists; later changes are applied
    // automatically.
    void install();

signals:
    void changed();

private:
    void apply();

    ThemeMode mode_ = ThemeMode::FollowSystem;
    bool system_dark_ = false;
    bool installed_ = false;
};

// The process-wide theme.
Theme& theme();

} // namespace ui
