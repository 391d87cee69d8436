#include "source_preamble.h"
#include "state_parser.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    mermaid::Preamble preamble = mermaid::read_preamble(text);
    (void)mermaid::parse_state_diagram(preamble.body, preamble.keyword_offset);
    // Also as statements after a header, so the fuzzer need not find the keyword first.
    std::string with_header = "stateDiagram-v2\n";
    with_header.append(text);
    (void)mermaid::parse_state_diagram(with_header, 0);
    return 0;
}
