#include "c4_model.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

// Parses a C4 diagram and, when it parses, places its shapes, frames and relations.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text = "C4Context\n";
    text.append(reinterpret_cast<const char*>(data), size);
    auto parsed = mermaid::parse_c4(text, 0);
    if (const auto* diagram = std::get_if<mermaid::C4Diagram>(&parsed))
        (void)mermaid::dump_c4_layout(*diagram, mermaid::layout_c4(*diagram));
    return 0;
}
