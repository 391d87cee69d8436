#include "sankey_layout.h"
#include "sankey_parser.h"

#include "diagram_context.h"
#include "svg_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mermaid {

namespace {

constexpr double kLabelFontSize = 14;
constexpr double kLabelGap = 6;
constexpr double kNodePadding = 12;
constexpr double kValueRoom = 15; // more room between nodes when their values are shown

// Node colours by order of appearance, the ten-colour categorical scheme the reference uses.
constexpr unsigned kNodeColors[] = {0x4e79a7, 0xf28e2c, 0xe15759, 0x76b7b2, 0x59a14f,
                                    0xedc949, 0xaf7aa1, 0xff9da7, 0x9c755f, 0xbab0ab};

Rgba node_color(std::size_t i) {
    unsigned v = kNodeColors[i % std::size(kNodeColors)];
    return {double(v >> 16), double((v >> 8) & 0xff), double(v & 0xff), 1};
}

// Bands are multiplied into what lies under them, which SVG renderers without blend modes
// cannot do; multiplying by the background gives the same colour where a band crosses only
// the page, and keeps bands dark on a dark page.
Rgba multiplied(Rgba color, const Rgba& background) {
    color.r = color.r * background.r / 255;
    color.g = color.g * background.g / 255;
    color.b = color.b * background.b / 255;
    return color;
}

std::string value_text(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.12g", std::round(value * 100) / 100);
    return buffer;
}

} // namespace

Result render_sankey(const DiagramContext& context) {
    auto parsed = parse_sankey(context.preamble.body, context.preamble.keyword_offset);
    if (auto* error = std::get_if<ParseError>(&parsed))
        return to_error(*error);
    const SankeyDiagram& diagram = std::get<SankeyDiagram>(parsed);
    if (diagram.links.empty())
        return Error{"The Sankey diagram has no flows", context.preamble.keyword_line, 1};
    const ConfigTree& config = context.preamble.config;
    const bool show_values = config.flag("sankey.showValues").value_or(true);
    const std::string prefix = config.text("sankey.prefix").value_or("");
    const std::string suffix = config.text("sankey.suffix").value_or("");
    // A padding beyond the picture's height means nothing more; a negative one is none.
    const double padding =
        std::clamp(config.number("sankey.nodePadding").value_or(kNodePadding), 0.0, kSankeyHeight);
    SankeyAlign align = SankeyAlign::Justify;
    if (auto given = config.text("sankey.nodeAlignment"))
        align = *given == "left"     ? SankeyAlign::Left
                : *given == "right"  ? SankeyAlign::Right
                : *given == "center" ? SankeyAlign::Center
                                     : SankeyAlign::Justify;
    auto layout = layout_sankey(diagram, padding + (show_values ? kValueRoom : 0), align);
    if (!layout)
        return Error{"The Sankey diagram's flows form a cycle; flows must run one way",
                     context.preamble.keyword_line, 1};
    const Palette& palette = context.palette;
    const FontStyle style{kLabelFontSize, false, false};

    // Labels sit beside their nodes, so the picture widens to hold the outermost ones.
    std::vector<std::string> labels;
    double left = 0, right = kSankeyWidth;
    for (std::size_t i = 0; i < diagram.nodes.size(); ++i) {
        std::string label = diagram.nodes[i];
        if (show_values)
            label += " " + prefix + value_text(layout->nodes[i].value) + suffix;
        const Rect& b = layout->nodes[i].box;
        double w = text_width(label, style);
        if (b.x < kSankeyWidth / 2)
            right = std::max(right, b.right() + kLabelGap + w);
        else
            left = std::min(left, b.x - kLabelGap - w);
        labels.push_back(std::move(label));
    }
    const double pad = context.layout.diagram_padding;
    Rect view{left - pad, -pad, right - left + 2 * pad, kSankeyHeight + 2 * pad};
    if (context.preamble.title && !context.preamble.title->empty()) {
        view.y -= 30;
        view.height += 30;
    }
    SvgWriter svg(view, palette.font_family);
    if (context.preamble.title && !context.preamble.title->empty()) {
        const FontStyle title{18, false, false};
        svg.text(*context.preamble.title,
                 {kSankeyWidth / 2, -15 + (font_ascent(title) - font_descent(title)) / 2},
                 TextAnchor::Middle, title, palette.title);
    }

    const std::string link_color = config.text("sankey.linkColor").value_or("gradient");
    const std::optional<Rgba> fixed_link_color =
        link_color == "gradient" || link_color == "source" || link_color == "target"
            ? std::nullopt
            : parse_color(link_color);
    // An unknown setting keeps the gradient.
    const bool gradient = link_color != "source" && link_color != "target" && !fixed_link_color;
    svg.begin_group("flows");
    for (std::size_t l = 0; l < diagram.links.size(); ++l) {
        const PlacedSankeyLink& link = layout->links[l];
        const double mid = (link.x0 + link.x1) / 2;
        PathData d;
        d.move_to({link.x0, link.y0}).cubic_to({mid, link.y0}, {mid, link.y1}, {link.x1, link.y1});
        // Each band fades from its source's colour to its target's unless the configuration
        // asks for one of them or for a colour of its own.
        Rgba from = multiplied(node_color(diagram.links[l].source), palette.background);
        Rgba to = multiplied(node_color(diagram.links[l].target), palette.background);
        if (link_color == "source")
            to = from;
        else if (link_color == "target")
            from = to;
        else if (fixed_link_color)
            from = to = multiplied(*fixed_link_color, palette.background);
        from.a = to.a = 0.5;
        const double width = std::max(1.0, link.width);
        if (gradient)
            svg.gradient_stroke(d.str(), "flow-" + std::to_string(l), link.x0, link.x1, from, to,
                                width);
        else
            svg.path(d.str(), Paint{std::nullopt, from, width, {}});
    }
    svg.end_group();

    svg.begin_group("nodes");
    for (std::size_t i = 0; i < diagram.nodes.size(); ++i)
        svg.rect(layout->nodes[i].box, Paint{node_color(i), std::nullopt, 0, {}});
    svg.end_group();

    svg.begin_group("labels");
    for (std::size_t i = 0; i < diagram.nodes.size(); ++i) {
        const Rect& b = layout->nodes[i].box;
        const bool on_right = b.x < kSankeyWidth / 2;
        // A label with its value sits on the node's middle, as the reference writes the two
        // on one line; a bare name is centred on it.
        double baseline = b.center().y + (show_values ? 0 : 0.35 * kLabelFontSize);
        svg.text(labels[i], {on_right ? b.right() + kLabelGap : b.x - kLabelGap, baseline},
                 on_right ? TextAnchor::Start : TextAnchor::End, style, palette.text);
    }
    svg.end_group();
    return svg.finish();
}

} // namespace mermaid
