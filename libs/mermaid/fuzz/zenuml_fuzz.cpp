/*
 * Parses the input as the body of a ZenUML diagram and, when it parses, lays it out at font size
 * 16.
 */
#include "zenuml_model.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text = "zenuml\n";
    text.append(reinterpret_cast<const char*>(data), size);
    auto parsed = mermaid::parse_zenuml(text, 0);
    // Null when parsing gave no diagram.
    if (auto* diagram = std::get_if<mermaid::ZenumlDiagram>(&parsed))
        (void)mermaid::layout_zenuml(*diagram, 16);
    return 0;
}
