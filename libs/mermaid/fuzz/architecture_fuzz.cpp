/*
 * Parses the input as the body of an architecture diagram and, when it parses, lays it out and
 * dumps the layout as text.
 */
#include "architecture_model.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text = "architecture-beta\n";
    text.append(reinterpret_cast<const char*>(data), size);
    auto parsed = mermaid::parse_architecture(text, 0);
    // Null when parsing gave no diagram, so layout is skipped.
    if (const auto* diagram = std::get_if<mermaid::ArchDiagram>(&parsed))
        (void)mermaid::dump_architecture_layout(*diagram,
                                                mermaid::layout_architecture(*diagram, 16));
    return 0;
}
