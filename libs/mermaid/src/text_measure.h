#pragma once

#include <string>
#include <string_view>

namespace mermaid {

struct FontStyle {
    double size_px = 16;
    bool bold = false;
    bool italic = false;
};

// Metrics of the font the SVG names, from Qt's font database. They need a QGuiApplication;
// without one a rough per-character estimate keeps rendering working (for example in a
// command-line test without fonts).
double text_width(std::string_view utf8, const FontStyle& style);
double font_ascent(const FontStyle& style);
double font_descent(const FontStyle& style);
inline double font_height(const FontStyle& style) {
    return font_ascent(style) + font_descent(style);
}

// The installed family that Mermaid's stack ("trebuchet ms", verdana, arial, sans-serif)
// resolves to, taking metric-compatible substitutes such as Liberation Sans for Arial. The SVG
// names this one family: Qt SVG reads a font-family list as a single unknown name and falls
// back to another font, which would no longer match the measured labels.
const std::string& svg_font_family();

} // namespace mermaid
