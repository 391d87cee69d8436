#pragma once

// Fonts and spacing of the view, all derived from the body text size so that a zoom step
// scales everything together.

#include "view_items.h"

#include <QFont>
#include <QFontMetricsF>

#include <array>

namespace mdview {

struct ViewMetrics {
    float text_px = 16;       // body text size
    float line_factor = 1.5f; // body line height / text size
    QFont body;
    QFont mono; // code blocks and inline code
    std::array<QFont, 6> heading;
    std::array<float, 6> heading_px{};
    float mono_px = 13.6f;
    float code_line_px = 0; // code block line pitch
    float code_padding = 16;
    float quote_indent = 20; // bar + space before quoted text
    float quote_bar = 4;
    float list_indent = 32;
    float table_cell_h = 13; // horizontal cell padding
    float table_cell_v = 6;
    float mono_advance = 8;          // average monospace advance
    float body_advance_per_byte = 7; // estimate of the advance per UTF-8 byte of body text

    explicit ViewMetrics(float text_size_px = 16);

    float gap(Gap gap) const;
    float body_line() const { return text_px * line_factor; }
    // The estimated height of an item laid out in `width` px (used until it is measured).
    float estimate(const Item& item, const Document& document, ShownRange range, float width) const;
    // Left indent of an item's content, capped so that some width stays for the text.
    float indent(const Item& item, float width) const;
};

} // namespace mdview
