// Matrices, cases, aligned and gathered rows, and arrays with rules.
#include "layout_engine.h"

namespace mathtex::detail {

namespace {

// As a fraction of the em, for horizontal and vertical rules alike: 0.4 px at a 10 px em.
constexpr float kArrayRuleEm = 0.04f;
constexpr float kBaselineSkipEm = 1.2f; // between rows at \arraystretch 1

MathStyle cell_style(ScriptStyle s, bool cramped) {
    switch (s) {
    case ScriptStyle::Display:
        return {0, cramped};
    case ScriptStyle::Text:
        return {1, cramped};
    case ScriptStyle::Script:
        return {2, cramped};
    case ScriptStyle::ScriptScript:
        return {3, cramped};
    }
    return {1, cramped};
}

} // namespace

// Lays out all cells first, then derives column widths and row heights from them, and places cells
// and rules last. The cells are in row order, so n.lists must hold at least rows * cols entries,
// and n.array must be set.
LBox Engine::array(const Node& n, MathStyle style) {
    const ArrayLayout& a = *n.array;
    // With bit 0 set the cells follow the surrounding style, except that script cells in display
    // or text style go down to level 2. Otherwise the array's own cell style applies whatever
    // surrounds it.
    const MathStyle cells_style =
        (n.flags & 1u)
            ? (a.cell_style == ScriptStyle::Script && style.level < 2 ? MathStyle{2, style.cramped}
                                                                      : style)
            : cell_style(a.cell_style, style.cramped);
    const float em_px = em(style);
    const std::uint32_t rows = a.rows, cols = a.cols;
    std::vector<LBox> cells;
    cells.reserve(n.lists.size());
    for (const NodeList& cell : n.lists)
        cells.push_back(list(cell, cells_style));

    const float skip = kBaselineSkipEm * a.row_stretch * em_px;
    // Each row is at least one baseline skip tall, even if empty: at a 10 px em and stretch 1 that
    // is 8.4 px above the baseline and 3.6 below. Taller cells extend it.
    const float strut_height = 0.7f * skip, strut_depth = 0.3f * skip;
    std::vector<float> heights(rows, strut_height), depths(rows, strut_depth);
    std::vector<float> widths(cols, 0);
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < cols; ++c) {
            const LBox& cell = cells[r * cols + c];
            heights[r] = std::max(heights[r], cell.height);
            depths[r] = std::max(depths[r], cell.depth);
            widths[c] = std::max(widths[c], cell.width);
        }
    }

    // Alternating columns go right, left, right, left, so each pair meets at its shared edge.
    // Otherwise a single listed alignment serves all columns, and columns beyond a longer or empty
    // list are centred.
    auto align_of = [&](std::uint32_t c) {
        if (a.alternate_align)
            return c % 2 == 0 ? ColumnAlign::Right : ColumnAlign::Left;
        if (c < a.columns.size())
            return a.columns[c];
        return a.columns.size() == 1 ? a.columns[0] : ColumnAlign::Center;
    };
    auto gap_before = [&](std::uint32_t c) {
        if (c == 0)
            return a.outer_gap_em * em_px;
        // No gap inside a right-left pair and 1 em between pairs: 0 before column 1, 1 em before
        // column 2.
        if (a.alternate_align)
            return c % 2 == 1 ? 0.0f : 1.0f * em_px;
        return a.column_gap_em * em_px;
    };

    std::vector<float> column_x(cols, 0);
    float x = 0;
    std::vector<float> rule_x;
    // A rule at an outer edge sits on the edge, with the column's padding inside it; a rule
    // between columns sits in the middle of their gap.
    for (std::uint32_t c = 0; c < cols; ++c) {
        const float gap = gap_before(c);
        // rules[c] stands before column c and rules[cols] after the last. The stored x is the
        // middle of the rule: with x at 50 and a gap of 10 it is 55, and the column starts at 60.
        if (c < a.rules.size() && a.rules[c])
            rule_x.push_back(c == 0 ? kArrayRuleEm * em_px / 2 : x + gap / 2);
        x += gap;
        column_x[c] = x;
        x += widths[c];
    }
    x += a.outer_gap_em * em_px;
    if (cols < a.rules.size() && a.rules[cols])
        rule_x.push_back(x - kArrayRuleEm * em_px / 2);
    const float total_width = x;

    // Row baselines, from the top of the array downwards (y up, top at 0).
    const float rule_t = kArrayRuleEm * em_px;
    std::vector<float> baseline(rows, 0);
    std::vector<float> hline_y;
    float y = 0;
    for (std::uint32_t r = 0; r < rows; ++r) {
        const std::uint8_t lines = r < a.hlines.size() ? a.hlines[r] : 0;
        for (std::uint8_t i = 0; i < lines; ++i) {
            // The stored y is the lower edge of the rule. Stepping down by two thicknesses leaves
            // one of clear space below it.
            hline_y.push_back(y - rule_t);
            y -= 2 * rule_t;
        }
        y -= heights[r];
        baseline[r] = y;
        y -= depths[r];
        // The extra row spacing goes between rows only, so a gap given after the last row has no
        // effect.
        if (r + 1 < rows) {
            y -= a.jot_em * em_px;
            if (r < a.row_gaps_em.size())
                y -= a.row_gaps_em[r] * em_px;
        }
    }
    const std::uint8_t last_lines = rows < a.hlines.size() ? a.hlines[rows] : 0;
    for (std::uint8_t i = 0; i < last_lines; ++i) {
        // The first closing rule touches the last row and further ones leave one thickness between
        // them. The array ends exactly at the last rule.
        y -= i == 0 ? rule_t : 2 * rule_t;
        hline_y.push_back(y);
    }
    const float total_height = -y;

    // Centre the whole array on the math axis.
    const float axis = constant(HB_OT_MATH_CONSTANT_AXIS_HEIGHT, style);
    // For a total of 40 with the axis at 5, the array is 25 high and 15 deep, so its middle lies
    // at 5.
    const float top = total_height / 2 + axis;
    LBox box;
    box.width = total_width;
    box.height = top;
    box.depth = total_height - top;
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < cols; ++c) {
            LBox& cell = cells[r * cols + c];
            float cx = column_x[c];
            const ColumnAlign align = align_of(c);
            if (align == ColumnAlign::Center)
                cx += (widths[c] - cell.width) / 2;
            else if (align == ColumnAlign::Right)
                cx += widths[c] - cell.width;
            // Row baselines are measured down from the top edge; adding top makes them relative to
            // the array's own baseline.
            box.add(std::move(cell), cx, top + baseline[r]);
        }
    }
    for (float ry : hline_y) {
        Item item;
        item.kind = ItemKind::Rule;
        item.x = 0;
        item.y = top + ry;
        item.w = total_width;
        item.h = rule_t;
        box.items.push_back(item);
    }
    for (float rx : rule_x) {
        Item item;
        item.kind = ItemKind::Rule;
        // Turns the stored middle of the rule into its left edge. The rule runs the full height of
        // the array.
        item.x = rx - rule_t / 2;
        item.y = -box.depth;
        item.w = rule_t;
        item.h = total_height;
        box.items.push_back(item);
    }
    return box;
}

} // namespace mathtex::detail
