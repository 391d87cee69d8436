/*
 * Parses the input as the lines under a timeline header and drops the result.
 */
#include "timeline_diagram.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // The newline ends the header, so input bytes cannot extend the keyword.
    std::string with_header = "timeline\n";
    with_header.append(text);
    (void)mermaid::parse_timeline(with_header, 0);
    return 0;
}
