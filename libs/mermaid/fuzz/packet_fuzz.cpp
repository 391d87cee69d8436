#include "packet_parser.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string with_header = "packet-beta";
    // The first byte picks whether the input continues the header line or starts the body.
    if (!text.empty() && (text.front() & 1))
        with_header += '\n';
    with_header.append(text);
    (void)mermaid::parse_packet(with_header, 0);
    return 0;
}
