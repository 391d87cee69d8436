#include "kanban_model.h"

#include <algorithm>
#include <cstdio>

namespace mermaid {

namespace {

constexpr double kColumnWidth = 200;
constexpr double kPadding = 10;
constexpr double kCardWidth = kColumnWidth - 1.5 * kPadding;
constexpr double kCardPaddingX = 10;
constexpr double kCardPaddingY = 8;
constexpr double kMetaScale = 0.8;
constexpr double kEmptyColumnHeight = 50;

} // namespace

KanbanLayout layout_kanban(const KanbanBoard& board, double font_size) {
    const FontStyle font{font_size, false, false};
    const FontStyle small{font_size * kMetaScale, false, false};
    KanbanLayout out;
    double tallest = 0;
    for (std::size_t c = 0; c < board.columns.size(); ++c) {
        const KanbanColumn& column = board.columns[c];
        PlacedKanbanColumn placed;
        placed.title =
            layout_label(column.title, LabelSyntax::Markdown, font, kColumnWidth - 2 * kPadding);
        double x = double(c) * (kColumnWidth + kPadding);
        placed.title_center = {x + kColumnWidth / 2, kPadding + placed.title.height / 2};
        double y = 2 * kPadding + placed.title.height;
        for (const KanbanCard& card : column.cards) {
            PlacedKanbanCard pc;
            pc.text = layout_label(card.text, LabelSyntax::Markdown, font,
                                   kCardWidth - 2 * kCardPaddingX);
            double meta_width = kCardWidth - 2 * kCardPaddingX;
            if (!card.ticket.empty())
                pc.ticket = layout_label(card.ticket, LabelSyntax::Plain, small, meta_width / 2);
            if (!card.assigned.empty())
                pc.assigned =
                    layout_label(card.assigned, LabelSyntax::Plain, small, meta_width / 2);
            double meta = std::max(pc.ticket.height, pc.assigned.height);
            double height = kCardPaddingY * 2 + std::max(pc.text.height, font_height(font)) +
                            (meta > 0 ? meta + kCardPaddingY / 2 : 0);
            pc.box = {x + (kColumnWidth - kCardWidth) / 2, y, kCardWidth, height};
            y += height + kPadding;
            placed.cards.push_back(std::move(pc));
        }
        if (column.cards.empty())
            y += kEmptyColumnHeight;
        placed.box = {x, 0, kColumnWidth, y};
        tallest = std::max(tallest, y);
        out.columns.push_back(std::move(placed));
    }
    // Every column runs as deep as the deepest one.
    for (PlacedKanbanColumn& column : out.columns)
        column.box.height = tallest;
    double width = board.columns.empty()
                       ? 0
                       : double(board.columns.size()) * (kColumnWidth + kPadding) - kPadding;
    out.bounds = {0, 0, width, tallest};
    return out;
}

std::string dump_kanban_layout(const KanbanBoard& board, const KanbanLayout& layout) {
    std::string out;
    char line[256];
    for (std::size_t c = 0; c < layout.columns.size(); ++c) {
        const PlacedKanbanColumn& column = layout.columns[c];
        std::snprintf(line, sizeof line, "column %s %.0f,%.0f %.0fx%.0f title %.0f,%.0f\n",
                      board.columns[c].id.c_str(), column.box.x, column.box.y, column.box.width,
                      column.box.height, column.title_center.x, column.title_center.y);
        out += line;
        for (std::size_t k = 0; k < column.cards.size(); ++k) {
            const PlacedKanbanCard& card = column.cards[k];
            std::snprintf(line, sizeof line, "  card %s %.0f,%.0f %.0fx%.0f lines %zu%s%s\n",
                          board.columns[c].cards[k].id.c_str(), card.box.x, card.box.y,
                          card.box.width, card.box.height, card.text.lines.size(),
                          card.ticket.empty() ? "" : " ticket",
                          card.assigned.empty() ? "" : " assigned");
            out += line;
        }
    }
    std::snprintf(line, sizeof line, "bounds %.0f,%.0f %.0fx%.0f\n", layout.bounds.x,
                  layout.bounds.y, layout.bounds.width, layout.bounds.height);
    out += line;
    return out;
}

} // namespace mermaid
