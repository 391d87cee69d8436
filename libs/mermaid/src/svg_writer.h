#pragma once

#include "color.h"
#include "geometry.h"
#include "label_text.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mermaid {

// How a shape is painted; every attribute is written on the element itself because Qt SVG
// applies no style sheets.
struct Paint {
    std::optional<Rgba> fill;
    std::optional<Rgba> stroke;
    double stroke_width = 1;
    std::string dash; // stroke-dasharray, empty for solid
};

enum class TextAnchor { Start, Middle, End };

// Writes one SVG document. Numbers are written with at most two decimals, so output is
// deterministic and compact.
class SvgWriter {
public:
    // viewBox covers `bounds`; width and height are its size.
    explicit SvgWriter(const Rect& bounds, std::string font_family);

    void rect(const Rect& r, const Paint& paint, double radius = 0);
    void circle(Point center, double radius, const Paint& paint);
    void ellipse(Point center, double rx, double ry, const Paint& paint);
    void line(Point a, Point b, const Paint& paint);
    void polygon(const std::vector<Point>& points, const Paint& paint);
    void path(std::string_view d, const Paint& paint);
    // A stroked path whose colour runs from `from` at x0 to `to` at x1 (a horizontal linear
    // gradient named `id`, which must be unique in the document).
    void gradient_stroke(std::string_view d, std::string_view id, double x0, double x1,
                         const Rgba& from, const Rgba& to, double width);
    // A label centred on `center`, each line centred, lines 1.1 em apart.
    void label(const LabelBlock& block, Point center, const Rgba& color);
    // One line of text; `baseline` is where the anchor sits on the baseline.
    void text(std::string_view utf8, Point baseline, TextAnchor anchor, const FontStyle& style,
              const Rgba& color);
    void begin_group(std::string_view id);
    // A group drawn turned by `degrees` (clockwise, as SVG's rotate) about `pivot`; closed by
    // end_group().
    void begin_rotated_group(double degrees, Point pivot);
    void end_group();

    std::string finish();

    static std::string number(double value);
    static std::string escape(std::string_view text);
    // The same, appended to `out`.
    static void append_number(std::string& out, double value);
    static void append_escaped(std::string& out, std::string_view text);

private:
    void attribute(const char* name, double value);
    void attribute(const char* name, std::string_view value);
    void font_attributes(const FontStyle& style);
    void paint_attributes(const Paint& paint);
    void color_attribute(const char* name, const Rgba& color);

    std::string m_out;
};

// Builds path data by appending; keeps numbers formatted like the rest of the document.
class PathData {
public:
    PathData& move_to(Point p) { return command('M', {p}); }
    PathData& line_to(Point p) { return command('L', {p}); }
    PathData& cubic_to(Point c1, Point c2, Point p) { return command('C', {c1, c2, p}); }
    PathData& quad_to(Point c, Point p) { return command('Q', {c, p}); }
    PathData& smooth_quad_to(Point p) { return command('T', {p}); }
    PathData& arc_to(double rx, double ry, bool sweep, Point p);
    PathData& close() {
        m_text += 'Z';
        return *this;
    }
    const std::string& str() const { return m_text; }

private:
    PathData& command(char letter, std::initializer_list<Point> points);
    std::string m_text;
};

std::string path_data(const CubicPath& path);

} // namespace mermaid
