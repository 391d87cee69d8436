#pragma once

#include "diagnostics.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mermaid {

// One field of a packet: bits start..end (inclusive) and its label.
struct PacketField {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::string label;

    friend bool operator==(const PacketField&, const PacketField&) = default;
};

struct PacketDiagram {
    std::string title;
    std::vector<PacketField> fields;
};

// Past this many bits a packet is refused rather than drawn as thousands of rows.
inline constexpr std::uint32_t kMaxPacketBits = 32 * 1024;

// Parses the statements after the "packet-beta"/"packet" keyword at `offset` of `body`:
// "0-15: \"Source Port\"", "16: \"Flag\"" and "+8: \"Next\"" (the next 8 bits).
std::variant<PacketDiagram, ParseError> parse_packet(std::string_view body, std::size_t offset);

} // namespace mermaid
