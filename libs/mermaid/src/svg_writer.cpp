#include "svg_writer.h"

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
    return "middle";
}

} // namespace

std::string SvgWriter::number(double value) {
    if (!std::isfinite(value))
        value = 0;
    double rounded = std::round(value * 100) / 100;
    if (rounded == 0)
        rounded = 0; // no "-0"
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", rounded);
    std::string s = buffer;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

std::string SvgWriter::escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            // Control characters are not allowed in XML 1.0.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
                out += ' ';
            else
                out += c;
        }
    }
    return out;
}

SvgWriter::SvgWriter(const Rect& bounds, std::string font_family) {
    m_out.reserve(4096);
    m_out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(bounds.width) +
             "\" height=\"" + number(bounds.height) + "\" viewBox=\"" + number(bounds.x) + " " +
             number(bounds.y) + " " + number(bounds.width) + " " + number(bounds.height) +
             "\" font-family=\"" + escape(font_family) + "\">\n";
}

void SvgWriter::color_attribute(const char* name, const Rgba& color) {
    Rgba opaque = color;
    opaque.a = 1;
    m_out += ' ';
    m_out += name;
    m_out += "=\"" + format_color(opaque) + "\"";
    if (color.a < 1) {
        m_out += ' ';
        m_out += name;
        m_out += "-opacity=\"" + number(color.a) + "\"";
    }
}

void SvgWriter::paint_attributes(const Paint& paint) {
    if (paint.fill)
        color_attribute("fill", *paint.fill);
    else
        m_out += " fill=\"none\"";
    if (paint.stroke && paint.stroke_width > 0) {
        color_attribute("stroke", *paint.stroke);
        m_out += " stroke-width=\"" + number(paint.stroke_width) + "\"";
        if (!paint.dash.empty())
            m_out += " stroke-dasharray=\"" + escape(paint.dash) + "\"";
    } else {
        m_out += " stroke=\"none\"";
    }
}

void SvgWriter::rect(const Rect& r, const Paint& paint, double radius) {
    m_out += "<rect x=\"" + number(r.x) + "\" y=\"" + number(r.y) + "\" width=\"" +
             number(r.width) + "\" height=\"" + number(r.height) + "\"";
    if (radius > 0)
        m_out += " rx=\"" + number(radius) + "\" ry=\"" + number(radius) + "\"";
    paint_attributes(paint);
    m_out += "/>\n";
}

void SvgWriter::circle(Point c, double radius, const Paint& paint) {
    m_out += "<circle cx=\"" + number(c.x) + "\" cy=\"" + number(c.y) + "\" r=\"" +
             number(radius) + "\"";
    paint_attributes(paint);
    m_out += "/>\n";
}

void SvgWriter::ellipse(Point c, double rx, double ry, const Paint& paint) {
    m_out += "<ellipse cx=\"" + number(c.x) + "\" cy=\"" + number(c.y) + "\" rx=\"" +
             number(rx) + "\" ry=\"" + number(ry) + "\"";
    paint_attributes(paint);
    m_out += "/>\n";
}

void SvgWriter::line(Point a, Point b, const Paint& paint) {
    m_out += "<line x1=\"" + number(a.x) + "\" y1=\"" + number(a.y) + "\" x2=\"" + number(b.x) +
             "\" y2=\"" + number(b.y) + "\"";
    Paint stroke_only = paint;
    stroke_only.fill.reset();
    paint_attributes(stroke_only);
    m_out += "/>\n";
}

void SvgWriter::polygon(const std::vector<Point>& points, const Paint& paint) {
    m_out += "<polygon points=\"";
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i)
            m_out += ' ';
        m_out += number(points[i].x) + "," + number(points[i].y);
    }
    m_out += "\"";
    paint_attributes(paint);
    m_out += "/>\n";
}

void SvgWriter::path(std::string_view d, const Paint& paint) {
    m_out += "<path d=\"";
    m_out += d;
    m_out += "\"";
    paint_attributes(paint);
    m_out += "/>\n";
}

void SvgWriter::text(std::string_view utf8, Point baseline, TextAnchor anchor,
                     const FontStyle& style, const Rgba& color) {
    m_out += "<text x=\"" + number(baseline.x) + "\" y=\"" + number(baseline.y) +
             "\" text-anchor=\"" + anchor_name(anchor) + "\" font-size=\"" +
             number(style.size_px) + "\"";
    if (style.bold)
        m_out += " font-weight=\"bold\"";
    if (style.italic)
        m_out += " font-style=\"italic\"";
    color_attribute("fill", color);
    m_out += ">" + escape(utf8) + "</text>\n";
}

void SvgWriter::label(const LabelBlock& block, Point center, const Rgba& color) {
    if (block.empty())
        return;
    double top = center.y - block.height / 2;
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
        const TextLine& line = block.lines[i];
        double baseline = top + block.ascent + i * block.line_step;
        if (line.runs.size() == 1) {
            FontStyle style = block.style;
            style.bold = style.bold || line.runs[0].bold;
            style.italic = style.italic || line.runs[0].italic;
            text(line.runs[0].text, {center.x, baseline}, TextAnchor::Middle, style, color);
            continue;
        }
        // Mixed emphasis: one <text> per line, one <tspan> per run, starting at the left edge
        // so that the runs follow each other.
        m_out += "<text x=\"" + number(center.x - line.width / 2) + "\" y=\"" +
                 number(baseline) + "\" font-size=\"" + number(block.style.size_px) + "\"";
        color_attribute("fill", color);
        m_out += ">";
        for (const TextRun& run : line.runs) {
            m_out += "<tspan";
            if (run.bold || block.style.bold)
                m_out += " font-weight=\"bold\"";
            if (run.italic || block.style.italic)
                m_out += " font-style=\"italic\"";
            m_out += ">" + escape(run.text) + "</tspan>";
        }
        m_out += "</text>\n";
    }
}

void SvgWriter::begin_group(std::string_view id) {
    m_out += "<g id=\"" + escape(id) + "\">\n";
}

void SvgWriter::end_group() { m_out += "</g>\n"; }

std::string SvgWriter::finish() {
    m_out += "</svg>\n";
    return std::move(m_out);
}

std::string path_data(const CubicPath& path) {
    std::string d;
    if (path.points.empty())
        return d;
    d += "M" + SvgWriter::number(path.points[0].x) + "," + SvgWriter::number(path.points[0].y);
    for (std::size_t i = 1; i + 2 < path.points.size(); i += 3) {
        d += "C";
        for (std::size_t k = 0; k < 3; ++k) {
            if (k)
                d += ' ';
            d += SvgWriter::number(path.points[i + k].x) + "," +
                 SvgWriter::number(path.points[i + k].y);
        }
    }
    return d;
}

} // namespace mermaid
