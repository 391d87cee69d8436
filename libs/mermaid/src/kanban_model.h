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
    LabelBlock ticket;   // bottom left, small
    LabelBlock assigned; // bottom right, small
};

struct PlacedKanbanColumn {
    Rect box;
    LabelBlock title;
    Point title_center;
    std::vector<PlacedKanbanCard> cards;
};

struct KanbanLayout {
    std::vector<PlacedKanbanColumn> columns;
    Rect bounds;
};

KanbanLayout layout_kanban(const KanbanBoard& board, double font_size);
std::string dump_kanban_layout(const KanbanBoard& board, const KanbanLayout& layout);

struct Palette;
std::string write_kanban_svg(const KanbanBoard& board, const KanbanLayout& layout,
                             const Palette& palette, const LayoutOptions& options);

} // namespace mermaid
