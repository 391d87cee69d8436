#include "block_model.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

// Parses a block diagram and, when it parses, lays out its grid and links.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text = "block-beta\n";
    text.append(reinterpret_cast<const char*>(data), size);
    auto parsed = mermaid::parse_block_diagram(text, 0);
    if (const auto* diagram = std::get_if<mermaid::BlockDiagram>(&parsed))
        (void)mermaid::dump_block_layout(*diagram, mermaid::layout_block_diagram(*diagram, 16));
    return 0;
}
