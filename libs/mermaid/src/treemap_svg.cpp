#include "treemap_layout.h"
#include "treemap_parser.h"

#include "diagram_context.h"
#include "svg_writer.h"

#include <cmath>
#include <cstdio>

namespace mermaid {

namespace {

constexpr double kTitleFontSize = 18;
constexpr double kTitleSpace = 30;
constexpr double kSectionFontSize = 12;
constexpr double kLeafFontSize = 38;
constexpr double kLeafMinFontSize = 8; // smaller names are left out
constexpr double kValueFontSize = 12;
constexpr double kTextInset = 6;

double centred_baseline(double middle, const FontStyle& style) {
    return middle + (font_ascent(style) - font_descent(style)) / 2;
}

// 1234567.5 as "1,234,567.5".
std::string grouped(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10g", std::abs(value));
    std::string digits = buffer;
    if (digits.find('e') != std::string::npos)
        return buffer;
    std::size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string out;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out += ',';
        out += whole[i];
    }
    if (point != std::string::npos)
        out += digits.substr(point);
    return value < 0 ? "-" + out : out;
}

} // namespace

Result render_treemap(const DiagramContext& context) {
    auto parsed = parse_treemap(context.preamble.body, context.preamble.keyword_offset);
    if (auto* error = std::get_if<ParseError>(&parsed))
        return to_error(*error);
    TreemapDiagram& diagram = std::get<TreemapDiagram>(parsed);
    if (diagram.title.empty() && context.preamble.title)
        diagram.title = *context.preamble.title;
    if (diagram.nodes.empty())
        return Error{"The treemap has no nodes", context.preamble.keyword_line, 1};
    const bool show_values = context.preamble.config.flag("treemap.showValues").value_or(true);
    const TreemapLayout layout = layout_treemap(diagram, diagram.title.empty() ? 0 : kTitleSpace);
    const Palette& palette = context.palette;
    const double pad = context.layout.diagram_padding;

    SvgWriter svg({-pad, -pad, layout.size.width + 2 * pad, layout.size.height + 2 * pad},
                  palette.font_family);
    if (!diagram.title.empty()) {
        const FontStyle style{kTitleFontSize, false, false};
        svg.text(diagram.title, {layout.size.width / 2, centred_baseline(kTitleSpace / 2, style)},
                 TextAnchor::Middle, style, palette.title);
    }
    const FontStyle section_style{kSectionFontSize, true, false};
    const FontStyle value_style{kValueFontSize, false, false};
    for (const PlacedTreemapNode& placed : layout.nodes) {
        const TreemapNode& node = diagram.nodes[placed.node];
        TreemapStyle style;
        if (auto it = diagram.classes.find(node.class_name); it != diagram.classes.end())
            style = it->second;
        const std::size_t k = placed.color % palette.scale.size();
        const Rgba base = palette.scale[k];
        Rgba fill = style.fill.value_or(base);
        fill.a *= placed.section ? 0.6 : 0.3;
        const Rgba stroke = style.stroke.value_or(base);
        // Leaves are pale, so their text takes the page's text colour.
        const Rgba text =
            style.color.value_or(placed.section ? palette.scale_text[k] : palette.node_text);
        const Rect& r = placed.box;
        if (r.width <= 0 || r.height <= 0)
            continue;
        svg.rect(r, Paint{fill, stroke, style.stroke_width.value_or(placed.section ? 2 : 1), {}});
        if (placed.section) {
            if (r.height < kTreemapHeader)
                continue;
            const double middle = r.y + kTreemapHeader / 2;
            std::string value = show_values ? grouped(placed.value) : std::string();
            double value_width = value.empty() ? 0 : text_width(value, value_style);
            if (text_width(node.name, section_style) + value_width + 3 * kTextInset <= r.width)
                svg.text(node.name, {r.x + kTextInset, centred_baseline(middle, section_style)},
                         TextAnchor::Start, section_style, text);
            if (!value.empty() && value_width + 2 * kTextInset <= r.width)
                svg.text(value, {r.right() - kTextInset, centred_baseline(middle, value_style)},
                         TextAnchor::End, value_style, text);
            continue;
        }
        // Leaves: the name as large as the box allows (up to 38 px), the value under it at
        // two thirds of that size.
        double size = std::min(kLeafFontSize, r.height * 0.45);
        double width = text_width(node.name, FontStyle{size, false, false});
        if (width > r.width - 2 * kTextInset && width > 0)
            size = std::floor(size * (r.width - 2 * kTextInset) / width);
        const FontStyle name_style{size, false, false};
        const FontStyle leaf_value_style{std::max(kValueFontSize, std::floor(size * 2 / 3)), false,
                                         false};
        const double name_height = font_height(name_style);
        const double value_height = show_values ? font_height(leaf_value_style) : 0;
        if (size < kLeafMinFontSize || name_height + value_height > r.height - 4)
            continue;
        const double top = r.center().y - (name_height + value_height) / 2;
        svg.text(node.name, {r.center().x, top + font_ascent(name_style)}, TextAnchor::Middle,
                 name_style, text);
        if (show_values)
            svg.text(grouped(placed.value),
                     {r.center().x, top + name_height + font_ascent(leaf_value_style)},
                     TextAnchor::Middle, leaf_value_style, text);
    }
    return svg.finish();
}

} // namespace mermaid
