/*
 * Builds an SVG document by appending text to one string. The SvgWriter constructor opens the root
 * element, each drawing method appends complete elements, and finish closes the root and gives the
 * string away. Numbers go through append_number and text through append_escaped, which keeps the
 * output short and well formed. Groups are opened and closed by separate calls that the caller
 * must pair. PathData uses the same number format to build the strings that SvgWriter::path takes.
 */
#include "svg_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace mermaid {

namespace {

const char* anchor_name(TextAnchor anchor) {
    switch (anchor) {
    case TextAnchor::Start:
        return "start";
    case TextAnchor::Middle:
        return "middle";
    case TextAnchor::End:
        return "end";
    }
    // Reached only for a value outside the enum.
    return "middle";
}

} // namespace

void SvgWriter::append_number(std::string& out, double value) {
    // SVG has no notation for infinity or NaN, so such a value is written as 0.
    if (!std::isfinite(value))
        value = 0;
    // Hundredths as an integer: the same digits as printf's "%.2f" of the rounded value, at a
    // fraction of its cost (documents hold thousands of numbers).
    constexpr double kExact = 1e15;
    // Below the limit a double holds whole numbers exactly, and they fit a long long, so the
    // digits can be taken by integer division. Larger values go through snprintf.
    double hundredths = std::round(value * 100);
    if (std::abs(hundredths) >= kExact) {
        // The largest finite double has 309 digits before the point, which fits with its sign and
        // decimals.
        char buffer[400];
        std::snprintf(buffer, sizeof buffer, "%.2f", hundredths / 100);
        std::string s = buffer;
        // For a finite value "%.2f" writes a point, so the loop stops there at the latest and
        // cannot remove zeros from the whole part.
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
        out += s;
        return;
    }
    long long n = static_cast<long long>(hundredths);
    // The sign is written apart because n / 100 loses it for small values: -0.25 gives n = -25 and
    // a whole part of 0. A value such as -0.004 rounds to 0 and gets no sign.
    if (n < 0) {
        out += '-';
        n = -n;
    }
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, n / 100).ptr;
    out.append(digits, end);
    // Trailing zeros are left out: 2.5 gives 250 and is written "2.5", 7.05 gives 705 and needs
    // its inner zero, and 3 gets no point.
    int fraction = static_cast<int>(n % 100);
    if (fraction != 0) {
        out += '.';
        out += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0)
            out += static_cast<char>('0' + fraction % 10);
    }
}

// For callers that put a number inside a longer string, such as the viewBox.
std::string SvgWriter::number(double value) {
    std::string s;
    append_number(s, value);
    return s;
}

// Copies unchanged runs in one piece and breaks them only where a character is replaced. For "a<b"
// it appends "a", then "&lt;", and the last append adds "b". Quotes are escaped too, so the result
// also fits in a double-quoted attribute.
void SvgWriter::append_escaped(std::string& out, std::string_view text) {
    std::size_t plain = 0; // start of the run not yet copied
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Everything from '?' up needs no escape; most text is letters.
        if (static_cast<unsigned char>(c) > '>')
            continue;
        const char* replacement = nullptr;
        switch (c) {
        case '&':
            replacement = "&amp;";
            break;
        case '<':
            replacement = "&lt;";
            break;
        case '>':
            replacement = "&gt;";
            break;
        case '"':
            replacement = "&quot;";
            break;
        default:
            // Control characters are not allowed in XML 1.0.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
                replacement = " ";
        }
        if (!replacement)
            continue;
        out.append(text.substr(plain, i - plain));
        out += replacement;
        plain = i + 1;
    }
    out.append(text.substr(plain));
}

std::string SvgWriter::escape(std::string_view text) {
    std::string out;
    // Enough when nothing needs escaping; otherwise the string grows.
    out.reserve(text.size());
    append_escaped(out, text);
    return out;
}

// Opens the root element, which stays open until finish. The viewBox has the same size as width
// and height, so one unit is one pixel at natural size, and its origin shifts drawings that do not
// begin at 0,0. The font family set here is inherited by all text.
SvgWriter::SvgWriter(const Rect& bounds, std::string font_family) {
    m_out.reserve(4096);
    m_out += "<svg xmlns=\"http://www.w3.org/2000/svg\"";
    attribute("width", bounds.width);
    attribute("height", bounds.height);
    std::string view_box = number(bounds.x);
    view_box += ' ';
    view_box += number(bounds.y);
    view_box += ' ';
    view_box += number(bounds.width);
    view_box += ' ';
    view_box += number(bounds.height);
    attribute("viewBox", std::string_view(view_box));
    attribute("font-family", std::string_view(font_family));
    m_out += ">\n";
}

// The digits, sign and point written by append_number need no escaping.
void SvgWriter::attribute(const char* name, double value) {
    m_out += ' ';
    m_out += name;
    m_out += "=\"";
    append_number(m_out, value);
    m_out += '"';
}

// The value is escaped, but the name is written as it stands and must already be a valid attribute
// name.
void SvgWriter::attribute(const char* name, std::string_view value) {
    m_out += ' ';
    m_out += name;
    m_out += "=\"";
    append_escaped(m_out, value);
    m_out += '"';
}

// Alpha goes into a separate attribute, "fill-opacity" for "fill", and only when it is below 1.
void SvgWriter::color_attribute(const char* name, const Rgba& color) {
    // "#rrggbb", as format_color writes an opaque colour.
    static constexpr char kHex[] = "0123456789abcdef";
    // Clamping comes before the conversion so that the two digits below stay inside kHex.
    auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); };
    char hex[7] = {'#'};
    int channel = 1;
    for (double v : {color.r, color.g, color.b}) {
        // Each channel gives two digits: 240 is 15 * 16 + 0 and becomes "f0".
        int b = byte(v);
        hex[channel++] = kHex[b >> 4];
        hex[channel++] = kHex[b & 15];
    }
    m_out += ' ';
    m_out += name;
    m_out += "=\"";
    // The array has no terminating zero, so its length of 7 is passed along.
    m_out.append(hex, sizeof hex);
    m_out += '"';
    if (color.a < 1) {
        m_out += ' ';
        m_out += name;
        m_out += "-opacity=\"";
        append_number(m_out, color.a);
        m_out += '"';
    }
}

void SvgWriter::paint_attributes(const Paint& paint) {
    if (paint.fill)
        color_attribute("fill", *paint.fill);
    else
        attribute("fill", "none");
    // A stroke of width 0 is treated like no stroke, and a dash pattern is written only along with
    // a visible stroke.
    if (paint.stroke && paint.stroke_width > 0) {
        color_attribute("stroke", *paint.stroke);
        attribute("stroke-width", paint.stroke_width);
        if (!paint.dash.empty())
            attribute("stroke-dasharray", std::string_view(paint.dash));
    } else {
        attribute("stroke", "none");
    }
}

// Equal rx and ry give circular corners; a radius of 0 leaves both attributes out.
void SvgWriter::rect(const Rect& r, const Paint& paint, double radius) {
    m_out += "<rect";
    attribute("x", r.x);
    attribute("y", r.y);
    attribute("width", r.width);
    attribute("height", r.height);
    if (radius > 0) {
        attribute("rx", radius);
        attribute("ry", radius);
    }
    paint_attributes(paint);
    m_out += "/>\n";
}

void SvgWriter::circle(Point c, double radius, const Paint& paint) {
    m_out += "<circle";
    attribute("cx", c.x);
    attribute("cy", c.y);
    attribute("r", radius);
    paint_attributes(paint);
    m_out += "/>\n";
}

void SvgWriter::ellipse(Point c, double rx, double ry, const Paint& paint) {
    m_out += "<ellipse";
    attribute("cx", c.x);
    attribute("cy", c.y);
    attribute("rx", rx);
    attribute("ry", ry);
    paint_attributes(paint);
    m_out += "/>\n";
}

void SvgWriter::line(Point a, Point b, const Paint& paint) {
    m_out += "<line";
    attribute("x1", a.x);
    attribute("y1", a.y);
    attribute("x2", b.x);
    attribute("y2", b.y);
    // A line encloses no area, so a fill in the caller's paint is dropped from a copy.
    Paint stroke_only = paint;
    stroke_only.fill.reset();
    paint_attributes(stroke_only);
    m_out += "/>\n";
}

// Points are joined as "0,0 10,0 10,5"; the first need not be repeated, since SVG closes a polygon
// itself.
void SvgWriter::polygon(const std::vector<Point>& points, const Paint& paint) {
    std::string list;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i)
            list += ' ';
        list += number(points[i].x);
        list += ',';
        list += number(points[i].y);
    }
    m_out += "<polygon";
    attribute("points", std::string_view(list));
    paint_attributes(paint);
    m_out += "/>\n";
}

void SvgWriter::path(std::string_view d, const Paint& paint) {
    m_out += "<path";
    attribute("d", d);
    paint_attributes(paint);
    m_out += "/>\n";
}

// Draws a path whose stroke changes colour from x0 to x1. The gradient is defined right before the
// path that refers to it, so `id` must be unique in the document.
void SvgWriter::gradient_stroke(std::string_view d, std::string_view id, double x0, double x1,
                                const Rgba& from, const Rgba& to, double width) {
    m_out += "<defs><linearGradient";
    attribute("id", id);
    // Makes x1 and x2 drawing coordinates instead of fractions of the path's bounding box. A
    // box-based gradient would not be painted on a straight horizontal line, whose box has no
    // height.
    attribute("gradientUnits", "userSpaceOnUse");
    attribute("x1", x0);
    attribute("y1", 0.0);
    attribute("x2", x1);
    attribute("y2", 0.0);
    m_out += '>';
    for (const auto& [offset, color] : {std::pair{0.0, from}, std::pair{1.0, to}}) {
        m_out += "<stop";
        attribute("offset", offset);
        Rgba opaque = color;
        // Transparency is split off into stop-opacity, so the colour itself is written as opaque.
        opaque.a = 1;
        // The view refers to a temporary string, which lives until this call ends.
        attribute("stop-color", std::string_view(format_color(opaque)));
        if (color.a < 1)
            attribute("stop-opacity", color.a);
        m_out += "/>";
    }
    m_out += "</linearGradient></defs>\n<path";
    attribute("d", d);
    attribute("fill", "none");
    attribute("stroke", std::string_view("url(#" + std::string(id) + ")"));
    attribute("stroke-width", width);
    m_out += "/>\n";
}

void SvgWriter::font_attributes(const FontStyle& style) {
    // Only the size is written in every case. Weight and style are left out when normal, and the
    // family comes from the root element.
    attribute("font-size", style.size_px);
    if (style.bold)
        attribute("font-weight", "bold");
    if (style.italic)
        attribute("font-style", "italic");
}

// `baseline` is the point on the text's baseline that `anchor` refers to, not a corner of the
// text.
void SvgWriter::text(std::string_view utf8, Point baseline, TextAnchor anchor,
                     const FontStyle& style, const Rgba& color) {
    m_out += "<text";
    attribute("x", baseline.x);
    attribute("y", baseline.y);
    attribute("text-anchor", anchor_name(anchor));
    font_attributes(style);
    color_attribute("fill", color);
    m_out += '>';
    append_escaped(m_out, utf8);
    m_out += "</text>\n";
}

// Draws a block of lines centred on a point. The first baseline lies `ascent` below the top and
// each further one a line_step lower: a centre at 100, a height of 40, an ascent of 15 and a step
// of 20 give baselines at 95 and 115.
void SvgWriter::label(const LabelBlock& block, Point center, const Rgba& color) {
    if (block.empty())
        return;
    double top = center.y - block.height / 2;
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
        const TextLine& line = block.lines[i];
        double baseline = top + block.ascent + i * block.line_step;
        // A line in a single style can leave its centring to the viewer, which holds even if its
        // font is wider or narrower than the one measured.
        if (line.runs.size() == 1) {
            FontStyle style = block.style;
            style.bold = style.bold || line.runs[0].bold;
            style.italic = style.italic || line.runs[0].italic;
            text(line.runs[0].text, {center.x, baseline}, TextAnchor::Middle, style, color);
            continue;
        }
        // Mixed emphasis: one <text> per line, one <tspan> per run, starting at the left edge
        // so that the runs follow each other.
        m_out += "<text xml:space=\"preserve\"";
        // The left edge follows from the measured width. The preserved white space keeps blanks at
        // the ends of runs, which separate words in different styles.
        attribute("x", center.x - line.width / 2);
        attribute("y", baseline);
        // Weight and style are set on each tspan instead, as a bold parent would pass its weight
        // on to plain runs.
        font_attributes(FontStyle{block.style.size_px, false, false});
        color_attribute("fill", color);
        m_out += '>';
        for (const TextRun& run : line.runs) {
            m_out += "<tspan";
            if (run.bold || block.style.bold)
                attribute("font-weight", "bold");
            if (run.italic || block.style.italic)
                attribute("font-style", "italic");
            m_out += '>';
            append_escaped(m_out, run.text);
            m_out += "</tspan>";
        }
        m_out += "</text>\n";
    }
}

// Must be matched by one end_group; the writer does not count open groups.
void SvgWriter::begin_group(std::string_view id) {
    m_out += "<g";
    attribute("id", id);
    m_out += ">\n";
}

// Positive degrees turn clockwise, as y grows downwards. The group is closed by end_group like any
// other.
void SvgWriter::begin_rotated_group(double degrees, Point pivot) {
    std::string transform =
        "rotate(" + number(degrees) + ' ' + number(pivot.x) + ' ' + number(pivot.y) + ')';
    m_out += "<g";
    attribute("transform", std::string_view(transform));
    m_out += ">\n";
}

void SvgWriter::end_group() {
    m_out += "</g>\n";
}

// Moves the buffer out, so this must be the last call on the writer, after every group has been
// closed.
std::string SvgWriter::finish() {
    m_out += "</svg>\n";
    return std::move(m_out);
}

// Appends one path command and returns the object for chaining. 'C' with three points gives "C1,2
// 3,4 5,6", with a space before the letter unless it comes first.
PathData& PathData::command(char letter, std::initializer_list<Point> points) {
    if (!m_text.empty())
        m_text += ' ';
    m_text += letter;
    bool first = true;
    for (Point p : points) {
        if (!first)
            m_text += ' ';
        first = false;
        SvgWriter::append_number(m_text, p.x);
        m_text += ',';
        SvgWriter::append_number(m_text, p.y);
    }
    return *this;
}

// An arc needs a current point to start from, so it must follow another command. The flags are
// rotation 0, small arc, then the sweep: radii of 5 to {10, 0} with `sweep` set append " A5,5 0 0
// 1 10,0".
PathData& PathData::arc_to(double rx, double ry, bool sweep, Point p) {
    m_text += " A";
    m_text += SvgWriter::number(rx);
    m_text += ',';
    m_text += SvgWriter::number(ry);
    m_text += sweep ? " 0 0 1 " : " 0 0 0 ";
    m_text += SvgWriter::number(p.x);
    m_text += ',';
    m_text += SvgWriter::number(p.y);
    return *this;
}

// The first point is the start, and each further three are two control points and an end point.
// Seven points give two curves, at i = 1 and i = 4; points left over from an incomplete triple are
// ignored.
std::string path_data(const CubicPath& path) {
    PathData d;
    if (path.points.empty())
        return {};
    d.move_to(path.points[0]);
    for (std::size_t i = 1; i + 2 < path.points.size(); i += 3)
        d.cubic_to(path.points[i], path.points[i + 1], path.points[i + 2]);
    return d.str();
}

} // namespace mermaid
