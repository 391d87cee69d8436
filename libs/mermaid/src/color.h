#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mermaid {

// The colour arithmetic Mermaid's themes derive their palettes with (lighten and darken move
// HSL lightness by percentage points).
struct Rgba {
    double r = 0, g = 0, b = 0; // 0..255
    double a = 1;               // 0..1
};

std::optional<Rgba> parse_color(std::string_view text);
std::string format_color(const Rgba& color); // "#rrggbb" or "rgba(r, g, b, a)"
Rgba adjust_hsl(const Rgba& color, double hue_degrees, double saturation, double lightness);
inline Rgba lighten(const Rgba& c, double amount) {
    return adjust_hsl(c, 0, 0, amount);
}
inline Rgba darken(const Rgba& c, double amount) {
    return adjust_hsl(c, 0, 0, -amount);
}
Rgba invert(const Rgba& color);
// The border colour Mermaid derives from a fill.
Rgba border_for(const Rgba& fill, bool dark);

// Colour given as text; an unreadable colour stays as it was written.
std::string derive(std::string_view color, Rgba (*op)(const Rgba&, double), double amount);

} // namespace mermaid
