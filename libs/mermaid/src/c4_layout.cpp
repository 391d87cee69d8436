#include "c4_model.h"

#include "edge_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mermaid {

namespace {

constexpr double kShapeWidth = 216;
constexpr double kShapeMinHeight = 60;
constexpr double kShapeMargin = 50; // between shapes in a row, and between rows
constexpr double kShapePadding = 20;
constexpr double kTextPadding = 10;
constexpr double kLineGap = 5;
constexpr double kPersonImage = 48;
constexpr double kBoundaryPadding = 20;
constexpr double kBoundaryGap = 30;
constexpr double kTitleFontSize = 18;
constexpr double kTitleGap = 20;

const FontStyle kTypeFont{12, false, false};
const FontStyle kLabelFont{16, true, false};
const FontStyle kTechFont{12, false, true};
const FontStyle kDescrFont{14, false, false};
const FontStyle kBoundaryFont{14, true, false};
const FontStyle kRelFont{12, false, false};

// One line kept exactly as given, so the "<<type>>" brackets stay.
LabelBlock literal(std::string text, const FontStyle& style) {
    LabelBlock block;
    block.style = style;
    block.line_step = style.size_px * 1.1;
    block.ascent = font_ascent(style);
    TextLine line;
    line.width = text_width(text, style);
    line.runs.push_back({std::move(text), false, false});
    block.width = line.width;
    block.height = font_height(style);
    block.lines.push_back(std::move(line));
    return block;
}

class C4Placer {
public:
    explicit C4Placer(const C4Diagram& diagram)
        : m_diagram(diagram) {
        m_out.elements.resize(diagram.elements.size());
        for (std::size_t i = 0; i < diagram.elements.size(); ++i)
            measure(i);
    }

    C4Layout run() {
        double top = 0;
        if (m_diagram.title && !m_diagram.title->empty()) {
            m_out.title = layout_label(*m_diagram.title, LabelSyntax::Plain,
                                       FontStyle{kTitleFontSize, true, false});
            top = m_out.title.height + kTitleGap;
        }
        Size size = place_contents(m_diagram.top_elements, m_diagram.top_boundaries, 0, top);
        m_out.bounds = {0, 0, std::max(size.width, m_out.title.width), top + size.height};
        relations();
        return std::move(m_out);
    }

private:
    void measure(std::size_t index) {
        const C4Element& e = m_diagram.elements[index];
        PlacedC4Element& p = m_out.elements[index];
        p.element = index;
        const double wrap = kShapeWidth - 2 * kTextPadding;
        p.type = literal(c4_type_name(e), kTypeFont);
        p.label = layout_label(e.label, LabelSyntax::Plain, kLabelFont, wrap);
        if (!e.technology.empty())
            p.technology =
                layout_label("[" + e.technology + "]", LabelSyntax::Plain, kTechFont, wrap);
        if (!e.description.empty())
            p.description = layout_label(e.description, LabelSyntax::Plain, kDescrFont, wrap);
        double y = kShapePadding;
        if (e.kind == C4Kind::Person)
            y += kPersonImage;
        p.type_top = y;
        y += p.type.height + kLineGap;
        p.label_top = y;
        y += p.label.height;
        if (!p.technology.empty()) {
            y += kLineGap;
            p.technology_top = y;
            y += p.technology.height;
        }
        if (!p.description.empty()) {
            y += kLineGap * 2;
            p.description_top = y;
            y += p.description.height;
        }
        y += kShapePadding;
        p.box = {0, 0, kShapeWidth, std::max(kShapeMinHeight, y)};
    }

    void move_element(std::size_t index, double x, double y) {
        PlacedC4Element& p = m_out.elements[index];
        double dy = y - p.box.y;
        p.box.x = x;
        p.box.y = y;
        p.type_top += dy;
        p.label_top += dy;
        p.technology_top += dy;
        p.description_top += dy;
    }

    // Shapes in rows first, then the nested boundaries in rows under them.
    Size place_contents(const std::vector<std::size_t>& elements,
                        const std::vector<std::size_t>& boundaries, double x, double y) {
        double width = 0, cursor_y = y;
        const std::size_t per_row = std::size_t(m_diagram.shapes_per_row);
        for (std::size_t start = 0; start < elements.size(); start += per_row) {
            double row_height = 0, cursor_x = x;
            for (std::size_t k = start; k < std::min(elements.size(), start + per_row); ++k) {
                std::size_t e = elements[k];
                move_element(e, cursor_x, cursor_y);
                cursor_x += kShapeWidth + kShapeMargin;
                row_height = std::max(row_height, m_out.elements[e].box.height);
            }
            width = std::max(width, cursor_x - kShapeMargin - x);
            cursor_y += row_height + kShapeMargin;
        }
        const std::size_t boundaries_per_row = std::size_t(m_diagram.boundaries_per_row);
        for (std::size_t start = 0; start < boundaries.size(); start += boundaries_per_row) {
            double row_height = 0, cursor_x = x;
            for (std::size_t k = start; k < std::min(boundaries.size(), start + boundaries_per_row);
                 ++k) {
                Size size = place_boundary(boundaries[k], cursor_x, cursor_y);
                cursor_x += size.width + kBoundaryGap;
                row_height = std::max(row_height, size.height);
            }
            width = std::max(width, cursor_x - kBoundaryGap - x);
            cursor_y += row_height + kBoundaryGap;
        }
        double height = cursor_y - y;
        if (!elements.empty() || !boundaries.empty())
            height -= boundaries.empty() ? kShapeMargin : kBoundaryGap;
        return {width, std::max(0.0, height)};
    }

    Size place_boundary(std::size_t index, double x, double y) {
        const C4Boundary& b = m_diagram.boundaries[index];
        std::size_t slot = m_out.boundaries.size();
        m_out.boundaries.push_back({});
        PlacedC4Boundary placed;
        placed.boundary = index;
        placed.label = layout_label(b.label, LabelSyntax::Plain, kBoundaryFont);
        if (!b.type.empty())
            placed.type = literal("[" + b.type + "]", kTypeFont);
        double header = kBoundaryPadding / 2 + placed.label.height +
                        (placed.type.empty() ? 0 : placed.type.height + 2) + kBoundaryPadding / 2;
        Size inner = place_contents(b.elements, b.children, x + kBoundaryPadding, y + header);
        double width = std::max({inner.width, placed.label.width, placed.type.width, 100.0}) +
                       2 * kBoundaryPadding;
        double height = header + inner.height + kBoundaryPadding;
        placed.box = {x, y, width, height};
        m_out.boundaries[slot] = std::move(placed);
        return {width, height};
    }

    void relations() {
        for (std::size_t i = 0; i < m_diagram.relations.size(); ++i) {
            const C4Relation& rel = m_diagram.relations[i];
            PlacedC4Relation placed;
            placed.relation = i;
            Rect a = m_out.elements[rel.from].box, b = m_out.elements[rel.to].box;
            CubicPath path{{a.center(), a.center(), b.center(), b.center()}};
            if (rel.from != rel.to) {
                clip_path_start(path, [a](Point p) { return a.contains(p); });
                clip_path_end(path, [b](Point p) { return b.contains(p); });
            }
            placed.start = path.start();
            placed.end = path.end();
            if (!rel.label.empty())
                placed.label = layout_label(rel.label, LabelSyntax::Plain, kRelFont, 180);
            if (!rel.technology.empty())
                placed.technology =
                    layout_label("[" + rel.technology + "]", LabelSyntax::Plain, kTechFont, 180);
            placed.label_center = {(placed.start.x + placed.end.x) / 2 + rel.offset_x,
                                   (placed.start.y + placed.end.y) / 2 + rel.offset_y};
            double w = std::max(placed.label.width, placed.technology.width);
            double h = placed.label.height + placed.technology.height;
            include({placed.label_center.x - w / 2, placed.label_center.y - h / 2, w, h});
            m_out.relations.push_back(std::move(placed));
        }
    }

    void include(const Rect& r) {
        Rect& b = m_out.bounds;
        double x0 = std::min(b.x, r.x), y0 = std::min(b.y, r.y);
        double x1 = std::max(b.right(), r.right()), y1 = std::max(b.bottom(), r.bottom());
        b = {x0, y0, x1 - x0, y1 - y0};
    }

    const C4Diagram& m_diagram;
    C4Layout m_out;
};

} // namespace

C4Layout layout_c4(const C4Diagram& diagram) {
    return C4Placer(diagram).run();
}

std::string dump_c4_layout(const C4Diagram& diagram, const C4Layout& layout) {
    std::string out;
    char line[256];
    for (const PlacedC4Boundary& b : layout.boundaries) {
        std::snprintf(line, sizeof line, "boundary %s %.0f,%.0f %.0fx%.0f\n",
                      diagram.boundaries[b.boundary].alias.c_str(), b.box.x, b.box.y, b.box.width,
                      b.box.height);
        out += line;
    }
    for (const PlacedC4Element& e : layout.elements) {
        std::snprintf(line, sizeof line, "element %s %.0f,%.0f %.0fx%.0f\n",
                      diagram.elements[e.element].alias.c_str(), e.box.x, e.box.y, e.box.width,
                      e.box.height);
        out += line;
    }
    for (const PlacedC4Relation& r : layout.relations) {
        const C4Relation& rel = diagram.relations[r.relation];
        std::snprintf(line, sizeof line, "rel %s %s %.0f,%.0f -> %.0f,%.0f label %.0f,%.0f\n",
                      diagram.elements[rel.from].alias.c_str(),
                      diagram.elements[rel.to].alias.c_str(), r.start.x, r.start.y, r.end.x,
                      r.end.y, r.label_center.x, r.label_center.y);
        out += line;
    }
    std::snprintf(line, sizeof line, "bounds %.0f,%.0f %.0fx%.0f\n", layout.bounds.x,
                  layout.bounds.y, layout.bounds.width, layout.bounds.height);
    out += line;
    return out;
}

} // namespace mermaid
