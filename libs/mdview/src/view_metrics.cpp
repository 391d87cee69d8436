/*
 * Turns one number, the body text size in pixels, into the fonts, paddings and indents of the
 * view, and from these guesses how tall an item will be. The constructor fills the fields in
 * dependency order, and gap, indent and estimate then only read them. An estimate takes the width
 * left by the indent, divides a guessed text length by it to get a line count, and adds the gap.
 * No text is shaped for this, so the result depends on byte and line counts.
 */
#include "view_metrics.h"

#include <ui/theme.h>

#include <algorithm>
#include <cmath>

namespace mdview {
namespace {
// Indexed by heading level minus one, so a level 1 heading at 16 px text is 32 px.
constexpr std::array<float, 6> kHeadingScale{2.0f, 1.5f, 1.25f, 1.0f, 0.875f, 0.85f};
}

ViewMetrics::ViewMetrics(float text_size_px)
    : text_px(std::max(4.0f, text_size_px)) {
    body = ui::theme().base_font();
    // QFont needs a pixel size above zero, hence the floor of 1 after rounding.
    body.setPixelSize(std::max(1, int(std::lround(text_px))));
    mono_px = text_px * 0.85f;
    mono = ui::Theme::monospace_font(mono_px);
    for (std::size_t i = 0; i < heading.size(); ++i) {
        heading_px[i] = text_px * kHeadingScale[i];
        heading[i] = body;
        heading[i].setPixelSize(std::max(1, int(std::lround(heading_px[i]))));
        heading[i].setWeight(QFont::DemiBold);
    }
    code_line_px = std::ceil(mono_px * 1.45f);
    code_padding = text_px;
    quote_bar = std::max(2.0f, text_px * 0.25f);
    // Uses quote_bar, which must be set first.
    quote_indent = quote_bar + text_px;
    list_indent = text_px * 2;
    table_cell_h = text_px * 0.8f;
    table_cell_v = text_px * 0.375f;
    mono_advance = float(QFontMetricsF(mono).horizontalAdvance(QLatin1Char('m')));
    body_advance_per_byte = text_px * 0.47f;
}

float ViewMetrics::gap(Gap gap) const {
    switch (gap) {
    case Gap::None:
        return 0;
    case Gap::Small:
        return text_px * 0.25f;
    case Gap::Normal:
        return text_px;
    case Gap::Heading:
        return text_px * 1.5f;
    }
    return 0;
}

float ViewMetrics::indent(const Item& item, float width) const {
    const float wanted = item.quotes * quote_indent + item.lists * list_indent;
    // Twelve text sizes stay free of indent: at 16 px text and width 200 the limit is 8, and below
    // 192 it is 0.
    const float limit = std::max(0.0f, width - text_px * 12);
    return std::min(wanted, limit);
}

float ViewMetrics::estimate(const Item& item, const Document& document, ShownRange range,
                            float width) const {
    const Block& block = document.blocks()[item.block];
    const float content = std::max(text_px * 4, width - indent(item, width));
    const auto bytes = float(range.end - range.start);
    const float g = gap(item.gap);
    switch (item.kind) {
    case ItemKind::Heading: {
        // Clamped before use as an index, so a level outside 1 to 6 still reads a valid entry.
        const std::size_t level = std::clamp<int>(block.level, 1, 6) - 1;
        const float size = heading_px[level];
        const float lines = std::max(1.0f, std::ceil(bytes * size * 0.5f / content));
        const float rule = level < 2 ? size * 0.3f + 1 : 0;
        return g + lines * size * 1.25f + rule;
    }
    case ItemKind::Code:
    case ItemKind::Html:
    case ItemKind::FrontMatter:
        return g + float(item.lines) * code_line_px + 2 * code_padding;
    case ItemKind::Math:
        return g + float(item.lines) * code_line_px + text_px;
    case ItemKind::Rule:
        return g + quote_bar;
    case ItemKind::TableRow:
        return g + body_line() + 2 * table_cell_v;
    case ItemKind::EmptyListItem:
        return g + body_line();
    case ItemKind::Text:
        break;
    }
    // At 16 px a byte counts 7.52 px, so 200 bytes in 800 px make 1.88, rounded up to 2 lines or
    // 48 px; an empty range still takes one line.
    const float lines = std::max(1.0f, std::ceil(bytes * body_advance_per_byte / content));
    return g + lines * body_line();
}

} // namespace mdview
