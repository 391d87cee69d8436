#include "kanban_model.h"

#include "diagram_context.h"
#include "svg_writer.h"
#include "theme_palette.h"

#include <algorithm>
#include <cctype>

namespace mermaid {

namespace {

constexpr double kCardPaddingX = 10;
constexpr double kCardPaddingY = 8;
constexpr double kPriorityWidth = 4;

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The stripe on a card's left edge by priority; none for unknown ones.
std::optional<Rgba> priority_color(const std::string& priority) {
    std::string p = lower(priority);
    if (p == "very high")
        return Rgba{255, 0, 0, 1};
    if (p == "high")
        return Rgba{255, 165, 0, 1};
    if (p == "medium")
        return Rgba{255, 215, 0, 1};
    if (p == "low")
        return Rgba{0, 0, 255, 1};
    if (p == "very low")
        return Rgba{173, 216, 230, 1};
    return std::nullopt;
}

// The column fills: the theme's section scale (primary, secondary, tertiary, then the primary
// colour turned round the hue circle); the dark theme's scale is a fixed set of deep hues.
Rgba section_fill(const Palette& palette, std::size_t index) {
    constexpr unsigned kDark[] = {0x1f2020, 0x4d1037, 0x3f5258, 0x4f2f1b, 0x6e0a0a, 0x3b0048,
                                  0x995a01, 0x154706, 0x161722, 0x00296f, 0x01629c, 0x010029};
    constexpr double kHues[] = {0, 120, -160, 30, 60, 90, 150, 180, 210, 270, 300, 330};
    std::size_t i = index % 12;
    if (palette.dark) {
        unsigned rgb = kDark[i];
        return {double(rgb >> 16), double((rgb >> 8) & 0xff), double(rgb & 0xff), 1};
    }
    return adjust_hsl(palette.node_fill, kHues[i], 0, 0);
}

void left_lines(SvgWriter& svg, const LabelBlock& block, double x, double top, const Rgba& color) {
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
        LabelBlock one = block;
        one.lines = {block.lines[i]};
        one.width = block.lines[i].width;
        one.height = block.line_step;
        svg.label(one, {x + one.width / 2, top + i * block.line_step + one.height / 2}, color);
    }
}

} // namespace

std::string write_kanban_svg(const KanbanBoard& board, const KanbanLayout& layout,
                             const Palette& palette, const LayoutOptions& options) {
    const double pad = options.diagram_padding;
    const Rect& b = layout.bounds;
    SvgWriter svg({b.x - pad, b.y - pad, b.width + 2 * pad, b.height + 2 * pad},
                  palette.font_family);
    for (std::size_t c = 0; c < layout.columns.size(); ++c) {
        const PlacedKanbanColumn& column = layout.columns[c];
        svg.begin_group("column-" + std::to_string(c));
        Rgba fill = section_fill(palette, c);
        svg.rect(column.box, Paint{fill, fill, 1, {}}, 5);
        svg.label(column.title, column.title_center,
                  palette.dark ? palette.text : palette.node_text);
        for (std::size_t k = 0; k < column.cards.size(); ++k) {
            const PlacedKanbanCard& placed = column.cards[k];
            const KanbanCard& card = board.columns[c].cards[k];
            const Rect& r = placed.box;
            svg.rect(r, Paint{palette.background, palette.node_border, 1, {}}, 5);
            if (auto stripe = priority_color(card.priority))
                svg.rect({r.x, r.y, kPriorityWidth, r.height}, Paint{*stripe, std::nullopt, 0, {}},
                         2);
            left_lines(svg, placed.text, r.x + kCardPaddingX, r.y + kCardPaddingY, palette.text);
            double meta_bottom = r.bottom() - kCardPaddingY / 2;
            if (!placed.ticket.empty())
                left_lines(svg, placed.ticket, r.x + kCardPaddingX,
                           meta_bottom - placed.ticket.height, palette.text);
            if (!placed.assigned.empty())
                left_lines(svg, placed.assigned, r.right() - kCardPaddingX - placed.assigned.width,
                           meta_bottom - placed.assigned.height, palette.text);
        }
        svg.end_group();
    }
    return svg.finish();
}

Result render_kanban(const DiagramContext& context) {
    auto parsed = parse_kanban(context.preamble.body, context.preamble.keyword_offset);
    if (auto* error = std::get_if<ParseError>(&parsed))
        return to_error(*error);
    const KanbanBoard& board = std::get<KanbanBoard>(parsed);
    if (board.columns.empty())
        return Error{"The Kanban board has no columns", context.preamble.keyword_line, 1};
    return write_kanban_svg(board, layout_kanban(board, context.palette.font_size), context.palette,
                            context.layout);
}

} // namespace mermaid
