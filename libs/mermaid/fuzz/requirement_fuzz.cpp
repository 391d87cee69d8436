/*
 * Parses the input as the lines under a requirement diagram's header; no layout follows.
 */
#include "requirement_model.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Supplied here so the fuzzer need not find the keyword.
    std::string text = "requirementDiagram\n";
    text.append(reinterpret_cast<const char*>(data), size);
    (void)mermaid::parse_requirement_diagram(text, 0);
    return 0;
}
