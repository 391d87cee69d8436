/*
 * Renders a packet diagram to SVG. render_packet parses the body, lets the preamble's title stand
 * in for a missing one, lays out the blocks and draws them with their labels and bit numbers, the
 * title last. Colours come from the configuration where it has a usable one, otherwise from
 * defaults that depend on the theme. A parse error or a diagram without fields ends in an error
 * and no picture.
 */
#include "packet_layout.h"
#include "packet_parser.h"

#include "diagram_context.h"
#include "svg_writer.h"

namespace mermaid {

namespace {

constexpr double kLabelFontSize = 12;
constexpr double kBitFontSize = 10;
constexpr double kTitleFontSize = 14;

// Reads v as red, green and blue bytes, high to low, with alpha 1: 0xefefef gives 239 three times.
// Red isn't masked, so v must fit in 24 bits.
Rgba rgb(unsigned v) {
    return {double(v >> 16), double((v >> 8) & 0xff), double(v & 0xff), 1};
}

// Baseline that centres a line of text of this style on `middle`.
double centred_baseline(double middle, const FontStyle& style) {
    // With an ascent of 9 and a descent of 3 the baseline lies 3 below middle, so the text reaches
    // 6 either way.
    return middle + (font_ascent(style) - font_descent(style)) / 2;
}

} // namespace

Result render_packet(const DiagramContext& context) {
    auto parsed = parse_packet(context.preamble.body, context.preamble.keyword_offset);
    if (auto* error = std::get_if<ParseError>(&parsed))
        return to_error(*error);
    PacketDiagram& diagram = std::get<PacketDiagram>(parsed);
    if (diagram.title.empty() && context.preamble.title)
        diagram.title = *context.preamble.title;
    if (diagram.fields.empty())
        return Error{"The packet diagram has no fields", context.preamble.keyword_line, 1};
    // Has to follow the title fallback above, since a title makes the layout taller.
    const PacketLayout layout = layout_packet(diagram);
    const Palette& palette = context.palette;

    // Light blocks with black text and outlines; the dark theme fills them with its
    // background and draws outlines, labels and title in its primary text colour. The bit
    // numbers take the theme's text colour.
    const ConfigTree* vars = context.preamble.config.find("themeVariables.packet");
    // The fallback serves in three cases: no such section, no text under the name, or text that
    // parse_color can't read.
    auto color = [&](const char* name, Rgba fallback) {
        if (vars)
            if (auto text = vars->text(name))
                if (auto parsed_color = parse_color(*text))
                    return *parsed_color;
        return fallback;
    };
    const bool dark = palette.dark;
    const Rgba ink = dark ? invert(palette.primary) : rgb(0x000000);
    const Rgba fill = color("blockFillColor", dark ? palette.background : rgb(0xefefef));
    const Rgba stroke = color("blockStrokeColor", ink);
    const Rgba label = color("labelColor", ink);
    const Rgba bits = color("startByteColor", dark ? palette.text : rgb(0x000000));
    const Rgba title = color("titleColor", ink);

    SvgWriter svg({0, 0, layout.size.width, layout.size.height}, palette.font_family);
    const FontStyle label_style{kLabelFontSize, false, false};
    const FontStyle bit_style{kBitFontSize, false, false};
    svg.begin_group("packet-blocks");
    for (const PacketBlock& block : layout.blocks) {
        const Rect& r = block.box;
        svg.rect(r, Paint{fill, stroke, 1, {}});
        svg.text(diagram.fields[block.field].label,
                 {r.center().x, centred_baseline(r.center().y, label_style)}, TextAnchor::Middle,
                 label_style, label);
        const double bit_baseline = r.y - 2;
        // Numbers belong to the block, not the field: bits 24 to 39 show 24 and 31 in one row, 32
        // and 39 in the next. A block of one bit would show the same number twice, so it gets one
        // in the middle.
        if (block.start == block.end) {
            svg.text(std::to_string(block.start), {r.center().x, bit_baseline}, TextAnchor::Middle,
                     bit_style, bits);
        } else {
            svg.text(std::to_string(block.start), {r.x, bit_baseline}, TextAnchor::Start, bit_style,
                     bits);
            svg.text(std::to_string(block.end), {r.right(), bit_baseline}, TextAnchor::End,
                     bit_style, bits);
        }
    }
    svg.end_group();
    if (!diagram.title.empty()) {
        const FontStyle title_style{kTitleFontSize, false, false};
        svg.text(diagram.title,
                 {layout.title_center.x, centred_baseline(layout.title_center.y, title_style)},
                 TextAnchor::Middle, title_style, title);
    }
    return svg.finish();
}

} // namespace mermaid
