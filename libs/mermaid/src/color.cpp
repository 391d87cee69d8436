/*
 * Parses colour text into Rgba, changes colours by way of HSL, and writes them back as text. The
 * arithmetic goes through adjust_hsl, which converts with to_hsl, shifts the parts and returns
 * through from_hsl. Channels stay fractional doubles on the way and are rounded only in
 * format_color, so chained changes do not add up rounding errors. derive joins the three steps for
 * callers that hold colours as strings.
 */
#include "color.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace mermaid {

namespace {

struct Hsl {
    double h = 0, s = 0, l = 0; // degrees, percent, percent
};

// Expects channels in 0..255 and drops alpha, which the caller must carry over. Pure red (255, 0,
// 0) has max 1 and min 0, giving lightness 50, saturation 100 and hue 0.
Hsl to_hsl(const Rgba& c) {
    double r = c.r / 255, g = c.g / 255, b = c.b / 255;
    double max = std::max({r, g, b}), min = std::min({r, g, b});
    Hsl out;
    out.l = (max + min) / 2 * 100;
    // Greys have no hue, and for black and white a saturation divisor below would be zero. They
    // keep hue 0 and saturation 0.
    if (max == min)
        return out;
    double d = max - min;
    out.s = (out.l > 50 ? d / (2 - max - min) : d / (max + min)) * 100;
    // Hue is first counted in sixths of a turn. The added 6 keeps it from going negative: magenta
    // (255, 0, 255) gives -1 + 6 = 5, which is 300 degrees.
    if (max == r)
        out.h = (g - b) / d + (g < b ? 6 : 0);
    else if (max == g)
        out.h = (b - r) / d + 2;
    else
        out.h = (r - g) / d + 4;
    out.h *= 60;
    return out;
}

Rgba from_hsl(Hsl hsl, double alpha) {
    // The double fmod brings any hue into one turn, negative ones too: -30 becomes 330 and 390
    // becomes 30. The result is a fraction of a turn.
    double h = std::fmod(std::fmod(hsl.h, 360) + 360, 360) / 360;
    double s = std::clamp(hsl.s, 0.0, 100.0) / 100;
    double l = std::clamp(hsl.l, 0.0, 100.0) / 100;
    // Gives one channel between the low value p and the high value q: rising in the first sixth of
    // the turn, at q up to the half, falling until two thirds, then at p. Red and blue are read a
    // third of a turn ahead of and behind the hue, so t may leave 0..1 by at most one step and is
    // wrapped once.
    auto channel = [](double p, double q, double t) {
        if (t < 0)
            t += 1;
        if (t > 1)
            t -= 1;
        if (t < 1.0 / 6)
            return p + (q - p) * 6 * t;
        if (t < 0.5)
            return q;
        if (t < 2.0 / 3)
            return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    if (s == 0)
        return {l * 255, l * 255, l * 255, alpha};
    double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    double p = 2 * l - q;
    return {channel(p, q, h + 1.0 / 3) * 255, channel(p, q, h) * 255,
            channel(p, q, h - 1.0 / 3) * 255, alpha};
}

// Returns -1 for a character that is not a hex digit. The unsigned char cast is needed because
// std::tolower is undefined for negative values.
int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Numbers inside rgb()/hsl(): separated by commas, spaces or slashes, "%" ignored.
bool read_numbers(std::string_view inner, double* out, int count, int& found) {
    found = 0;
    std::size_t pos = 0;
    while (pos < inner.size() && found < count) {
        while (pos < inner.size() && (inner[pos] == ' ' || inner[pos] == ',' || inner[pos] == '/'))
            ++pos;
        if (pos >= inner.size())
            break;
        double value = 0;
        auto [end, ec] = std::from_chars(inner.data() + pos, inner.data() + inner.size(), value);
        // Text that is not a number, such as a unit after a value, fails the whole read.
        if (ec != std::errc{})
            return false;
        pos = static_cast<std::size_t>(end - inner.data());
        if (pos < inner.size() && inner[pos] == '%')
            ++pos;
        out[found++] = value;
    }
    return found >= 3;
}

struct NamedColor {
    std::string_view name;
    unsigned rgb;
};

constexpr NamedColor kNamedColors[] = {
    {"black", 0x000000},      {"white", 0xffffff},       {"red", 0xff0000},
    {"green", 0x008000},      {"blue", 0x0000ff},        {"yellow", 0xffff00},
    {"orange", 0xffa500},     {"purple", 0x800080},      {"grey", 0x808080},
    {"gray", 0x808080},       {"lightgrey", 0xd3d3d3},   {"lightgray", 0xd3d3d3},
    {"darkgrey", 0xa9a9a9},   {"pink", 0xffc0cb},        {"lightblue", 0xadd8e6},
    {"cyan", 0x00ffff},       {"magenta", 0xff00ff},     {"lime", 0x00ff00},
    {"navy", 0x000080},       {"teal", 0x008080},        {"silver", 0xc0c0c0},
    {"maroon", 0x800000},     {"olive", 0x808000},       {"aqua", 0x00ffff},
    {"fuchsia", 0xff00ff},    {"brown", 0xa52a2a},       {"gold", 0xffd700},
    {"lightgreen", 0x90ee90}, {"lightyellow", 0xffffe0}, {"salmon", 0xfa8072},
    {"violet", 0xee82ee},     {"beige", 0xf5f5dc},       {"darkblue", 0x00008b},
    {"darkgreen", 0x006400},  {"darkred", 0x8b0000},     {"indigo", 0x4b0082},
    {"khaki", 0xf0e68c},      {"lavender", 0xe6e6fa},    {"coral", 0xff7f50},
    {"tomato", 0xff6347},     {"wheat", 0xf5deb3},       {"tan", 0xd2b48c},
    {"skyblue", 0x87ceeb},    {"steelblue", 0x4682b4},
};

} // namespace

std::optional<Rgba> parse_color(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    if (text.front() == '#') {
        text.remove_prefix(1);
        int digits[8];
        // Stopping at 8 keeps writes inside the array. Longer text fails both length checks below
        // and is rejected there.
        for (std::size_t i = 0; i < text.size() && i < 8; ++i)
            if ((digits[i] = hex_digit(text[i])) < 0)
                return std::nullopt;
        if (text.size() == 3 || text.size() == 4) {
            // Multiplying by 17 doubles a digit: "a" is 10, and 10 * 17 = 170 = 0xaa. So "#abc"
            // equals "#aabbcc".
            Rgba c{digits[0] * 17.0, digits[1] * 17.0, digits[2] * 17.0, 1};
            if (text.size() == 4)
                c.a = digits[3] * 17.0 / 255;
            return c;
        }
        if (text.size() == 6 || text.size() == 8) {
            Rgba c{digits[0] * 16.0 + digits[1], digits[2] * 16.0 + digits[3],
                   digits[4] * 16.0 + digits[5], 1};
            if (text.size() == 8)
                c.a = (digits[6] * 16.0 + digits[7]) / 255;
            return c;
        }
        return std::nullopt;
    }
    std::string lower;
    for (char ch : text)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::size_t open = lower.find('(');
    if (open != std::string::npos && lower.back() == ')') {
        std::string_view name = std::string_view(lower).substr(0, open);
        // The length leaves out the name and both brackets: "rgb(1,2,3)" has size 10 and open 3,
        // which leaves the 5 characters "1,2,3". Both views point into `lower`, so it must outlive
        // them.
        std::string_view inner = std::string_view(lower).substr(open + 1, lower.size() - open - 2);
        double v[4] = {0, 0, 0, 1};
        int found = 0;
        if (!read_numbers(inner, v, 4, found))
            return std::nullopt;
        double alpha = found == 4 ? v[3] : 1;
        if (name == "rgb" || name == "rgba")
            return Rgba{std::clamp(v[0], 0.0, 255.0), std::clamp(v[1], 0.0, 255.0),
                        std::clamp(v[2], 0.0, 255.0), std::clamp(alpha, 0.0, 1.0)};
        // Saturation and lightness are not clamped here because from_hsl does it, along with
        // wrapping the hue.
        if (name == "hsl" || name == "hsla")
            return from_hsl({v[0], v[1], v[2]}, std::clamp(alpha, 0.0, 1.0));
        return std::nullopt;
    }
    if (lower == "transparent")
        return Rgba{0, 0, 0, 0};
    // The comparison is exact against lowered input, so names in the table must be lower case.
    // Orange, 0xffa500, splits into 255, 165 and 0.
    for (const auto& named : kNamedColors)
        if (named.name == lower)
            return Rgba{double(named.rgb >> 16), double((named.rgb >> 8) & 0xff),
                        double(named.rgb & 0xff), 1};
    return std::nullopt;
}

std::string format_color(const Rgba& c) {
    auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); };
    char buffer[48];
    // Opaque colours take the short hex form; alpha is written only when it is below 1.
    if (c.a >= 1)
        std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
    else
        std::snprintf(buffer, sizeof buffer, "rgba(%d, %d, %d, %.3g)", byte(c.r), byte(c.g),
                      byte(c.b), std::clamp(c.a, 0.0, 1.0));
    return buffer;
}

// Amounts are added, not multiplied: lightness 50 with -10 becomes 40. A grey enters with hue 0,
// so raising its saturation tints it red.
Rgba adjust_hsl(const Rgba& color, double hue_degrees, double saturation, double lightness) {
    Hsl hsl = to_hsl(color);
    hsl.h += hue_degrees;
    hsl.s = std::clamp(hsl.s + saturation, 0.0, 100.0);
    hsl.l = std::clamp(hsl.l + lightness, 0.0, 100.0);
    return from_hsl(hsl, color.a);
}

Rgba invert(const Rgba& c) {
    return {255 - c.r, 255 - c.g, 255 - c.b, c.a};
}

Rgba border_for(const Rgba& fill, bool dark) {
    // Saturation drops by 40 points, and lightness moves 10 points up on dark themes and 10 down
    // otherwise, which sets the border off from its fill.
    return adjust_hsl(fill, 0, -40, dark ? 10 : -10);
}

std::string derive(std::string_view color, Rgba (*op)(const Rgba&, double), double amount) {
    auto parsed = parse_color(color);
    // A readable colour comes back in format_color's notation even if `op` changes nothing, so
    // "red" may return as "#ff0000".
    return parsed ? format_color(op(*parsed, amount)) : std::string(color);
}

} // namespace mermaid
