#include "treemap_layout.h"
#include "treemap_parser.h"

#include "diagram_context.h"
#include "svg_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace mermaid {

namespace {

constexpr double kTitleFontSize = 14;
constexpr double kTitleSpace = 30;
constexpr double kSectionFontSize = 12;
constexpr double kSectionValueFontSize = 10;
constexpr double kLabelInset = 6;      // the section name from the section's left side
constexpr double kValueInset = 10;     // the section value from its right side
constexpr double kValueAllowance = 40; // room kept for the section value and a gap before it
constexpr double kMinHeaderLabel = 15; // narrower room still shows the start of the name
constexpr double kXHeight = 0.519;     // of the sans-serif face, in ems
constexpr double kLeafBottomPadding = 4;

// Leaf text sizes; a crowded map starts smaller.
struct LeafText {
    double label, value, min_label, min_value, padding, min_room, spacing;
};
constexpr LeafText kRoomyLeaves{38, 28, 8, 6, 4, 10, 2};
constexpr LeafText kCrowdedLeaves{16, 14, 4, 4, 2, 8, 1};
constexpr std::size_t kCrowdedAbove = 20;

// Baselines for text placed by its middle (half the x-height above the baseline) and hung
// from its top (eight tenths of the ascent), as browsers place them.
double middle_baseline(double y, const FontStyle& style) {
    return y + kXHeight / 2 * style.size_px;
}
double hanging_baseline(double top, const FontStyle& style) {
    return top + 0.8 * font_ascent(style);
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

// The name cut at a character boundary with "..." so that it fits `room`; nothing when not
// even the dots fit.
std::string shortened(const std::string& name, double room, const FontStyle& style) {
    if (text_width(name, style) <= room)
        return name;
    std::size_t end = name.size();
    while (end > 0) {
        do
            --end;
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xc0) == 0x80);
        std::string candidate = name.substr(0, end) + "...";
        if (text_width(candidate, style) <= room)
            return candidate;
    }
    return {};
}

// The section outline: the fill's colour, darkened in the light theme and lightened in the
// dark one, as the theme derives its peer colours.
Rgba peer_color(const Palette& palette, const ConfigTree& config, std::size_t k) {
    if (auto given = config.text("themeVariables.cScalePeer" + std::to_string(k)))
        if (auto color = parse_color(*given))
            return *color;
    if (palette.dark)
        return lighten(palette.scale[k], 10);
    return darken(palette.scale[k], k == 1 ? 25 : k == 2 ? 20 : 15);
}

struct Bounds {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    void add(const Rect& r) {
        x0 = std::min(x0, r.x);
        y0 = std::min(y0, r.y);
        x1 = std::max(x1, r.right());
        y1 = std::max(y1, r.bottom());
    }
};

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
    const ConfigTree& config = context.preamble.config;
    const bool show_values = config.flag("treemap.showValues").value_or(true);
    // Sizes are given in tens of pixels; out-of-range ones fall back to the defaults.
    TreemapOptions options;
    auto sized = [&](const char* key, double fallback) {
        double v = config.number(key).value_or(0);
        return v > 0 && v <= 1000 ? v * 10 : fallback;
    };
    options.width = sized("treemap.nodeWidth", options.width);
    options.height = sized("treemap.nodeHeight", options.height);
    if (auto padding = config.number("treemap.padding");
        padding && *padding >= 0 && *padding <= 100)
        options.inner_padding = *padding;
    const TreemapLayout layout =
        layout_treemap(diagram, diagram.title.empty() ? 0 : kTitleSpace, options);
    const Palette& palette = context.palette;
    const LeafText& leaf_text = layout.leaves > kCrowdedAbove ? kCrowdedLeaves : kRoomyLeaves;

    // The picture covers what is drawn: the sections, the leaves and the title.
    Bounds bounds;
    for (const PlacedTreemapNode& placed : layout.nodes)
        bounds.add(placed.box);
    const FontStyle title_style{kTitleFontSize, false, false};
    const double title_baseline = middle_baseline(kTitleSpace / 2, title_style);
    if (!diagram.title.empty()) {
        double w = text_width(diagram.title, title_style);
        bounds.add({layout.size.width / 2 - w / 2, title_baseline - font_ascent(title_style), w,
                    font_height(title_style)});
    }
    const double pad = context.layout.diagram_padding;
    SvgWriter svg({bounds.x0 - pad, bounds.y0 - pad, bounds.x1 - bounds.x0 + 2 * pad,
                   bounds.y1 - bounds.y0 + 2 * pad},
                  palette.font_family);
    if (!diagram.title.empty()) {
        // The dark theme's title colour is near white, brighter than its text.
        const bool given = config.text("themeVariables.titleColor").has_value();
        const Rgba title_color = palette.dark && !given ? Rgba{0xF9, 0xFF, 0xFE, 1} : palette.title;
        svg.text(diagram.title, {layout.size.width / 2, title_baseline}, TextAnchor::Middle,
                 title_style, title_color);
    }

    const FontStyle section_style{kSectionFontSize, true, false};
    const FontStyle section_value_style{kSectionValueFontSize, false, true};
    for (const PlacedTreemapNode& placed : layout.nodes) {
        const TreemapNode& node = diagram.nodes[placed.node];
        TreemapStyle style;
        if (auto it = diagram.classes.find(node.class_name); it != diagram.classes.end())
            style = it->second;
        const std::optional<Rgba> base =
            placed.color ? std::optional<Rgba>(palette.scale[*placed.color]) : std::nullopt;
        const Rgba text = style.color.value_or(palette.scale_text[placed.text_color]);
        const Rect& r = placed.box;
        if (placed.section) {
            std::optional<Rgba> fill = style.fill ? style.fill : base;
            std::optional<Rgba> stroke =
                style.stroke
                    ? style.stroke
                    : (placed.color
                           ? std::optional<Rgba>(peer_color(palette, config, *placed.color))
                           : std::nullopt);
            if (fill)
                fill->a *= 0.6;
            if (stroke)
                stroke->a *= 0.4;
            if (r.width > 0 && r.height > 0)
                svg.rect(r, Paint{fill, stroke, style.stroke_width.value_or(2), {}});
            const double middle = r.y + kTreemapHeader / 2;
            const bool value_shown = show_values && placed.value != 0;
            const double room = std::max(
                kMinHeaderLabel, value_shown ? r.width - kValueInset - kValueAllowance - kLabelInset
                                             : r.width - 2 * kLabelInset);
            std::string label = shortened(node.name, room, section_style);
            if (!label.empty())
                svg.text(label, {r.x + kLabelInset, middle_baseline(middle, section_style)},
                         TextAnchor::Start, section_style, text);
            if (value_shown)
                svg.text(grouped(placed.value),
                         {r.right() - kValueInset, middle_baseline(middle, section_value_style)},
                         TextAnchor::End, section_value_style, text);
            continue;
        }
        // Leaves: a pale fill of their section's colour under a solid outline.
        std::optional<Rgba> fill = style.fill ? style.fill : base;
        std::optional<Rgba> stroke = style.stroke ? style.stroke : base;
        if (fill)
            fill->a *= 0.3;
        if (r.width > 0 && r.height > 0 && (fill || stroke))
            svg.rect(r, Paint{fill, stroke, style.stroke_width.value_or(3), {}});

        // The name as large as the box allows, the value under it at six tenths of that.
        const double room_w = r.width - 2 * leaf_text.padding;
        const double room_h = r.height - 2 * leaf_text.padding;
        if (room_w < leaf_text.min_room || room_h < leaf_text.min_room)
            continue;
        double size = leaf_text.label;
        auto label_width = [&](double px) { return text_width(node.name, {px, false, false}); };
        // Widths grow with the size, so one measurement gives the size to try first.
        if (double w = label_width(size); w > room_w && w > 0)
            size = std::max(leaf_text.min_label, std::floor(size * room_w / w) + 1);
        while (size > leaf_text.min_label && label_width(size) > room_w)
            --size;
        auto value_size = [&](double px) {
            return std::max(leaf_text.min_value, std::min(leaf_text.value, std::round(px * 0.6)));
        };
        while (size + leaf_text.spacing + value_size(size) > room_h && size > leaf_text.min_label)
            --size;
        const bool label_hidden =
            layout.leaves > kCrowdedAbove
                ? size < leaf_text.min_label || room_h < leaf_text.min_label
                : label_width(size) > room_w || size < leaf_text.min_label || room_h < size;
        if (label_hidden)
            continue;
        const FontStyle label_style{size, false, false};
        const double cy = r.center().y;
        svg.text(node.name, {r.center().x, middle_baseline(cy, label_style)}, TextAnchor::Middle,
                 label_style, text);
        if (!show_values || placed.value == 0)
            continue;
        const FontStyle value_style{value_size(size), false, false};
        const std::string value = grouped(placed.value);
        const double value_top = cy + size / 2 + leaf_text.spacing;
        if (text_width(value, value_style) > room_w ||
            value_top + value_style.size_px > r.bottom() - kLeafBottomPadding)
            continue;
        svg.text(value, {r.center().x, hanging_baseline(value_top, value_style)},
                 TextAnchor::Middle, value_style, text);
    }
    return svg.finish();
}

} // namespace mermaid
