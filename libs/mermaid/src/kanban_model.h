#pragma once

#include "diagnostics.h"
#include "geometry.h"
#include "label_text.h"

#include <mermaid/mermaid.h>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mermaid {

struct KanbanCard {
    std::string id;
    std::string text;
    std::string assigned, ticket, priority; // from "@{ ... }"; priority as written
};

struct KanbanColumn {
    std::string id;
    std::string title;
    std::vector<KanbanCard> cards;
};

struct KanbanBoard {
    std::vector<KanbanColumn> columns;
};

// Parses the indented lines after the "kanban" keyword at `offset` of `body`: columns at the
// outer level, cards indented under them.
std::variant<KanbanBoard, ParseError> parse_kanban(std::string_view body, std::size_t offset);

struct PlacedKanbanCard {
    Rect box;
    LabelBlock text;
    LabelBlock ticket;   // under the text, on the left
    LabelBlock assigned; // under the text, on the right; under the ticket when both do not fit
    double text_top = 0; // of the first line's box
    double ticket_top = 0, assigned_top = 0;
};

struct PlacedKanbanColumn {
    Rect box;
    LabelBlock title;
    double title_top = 0;
    std::vector<PlacedKanbanCard> cards;
};

struct KanbanLayout {
    std::vector<PlacedKanbanColumn> columns;
    Rect bounds;
};

constexpr double kKanbanColumnWidth = 200;

// Columns of `column_width` side by side, cards stacked under the titles. Every card's text
// wraps inside its card.
KanbanLayout layout_kanban(const KanbanBoard& board, double font_size,
                           double column_width = kKanbanColumnWidth);
std::string dump_kanban_layout(const KanbanBoard& board, const KanbanLayout& layout);

struct Palette;
// Tickets become links when `ticket_base_url` is a web address holding "#TICKET#".
std::string write_kanban_svg(const KanbanBoard& board, const KanbanLayout& layout,
                             const Palette& palette, const LayoutOptions& options,
                             const std::string& ticket_base_url = {});

} // namespace mermaid
