#include "kanban_model.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

// Parses a board and, when it parses, lays it out with its wrapped texts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text = "kanban\n";
    text.append(reinterpret_cast<const char*>(data), size);
    auto parsed = mermaid::parse_kanban(text, 0);
    if (const auto* board = std::get_if<mermaid::KanbanBoard>(&parsed))
        (void)mermaid::dump_kanban_layout(*board, mermaid::layout_kanban(*board, 16));
    return 0;
}
