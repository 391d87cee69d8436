#pragma once

#include "geometry.h"
#include "packet_parser.h"

#include <string>
#include <vector>

namespace mermaid {

// One drawn piece of a field: a field that crosses a row boundary is drawn as one piece per row.
struct PacketBlock {
    std::size_t field = 0;
    std::uint32_t start = 0; // first and last bit of this piece
    std::uint32_t end = 0;
    Rect box;
};

struct PacketLayout {
    std::vector<PacketBlock> blocks;
    std::size_t rows = 0;
    Size size;
    Point title_center; // under the last row
};

// Rows of 32 bits, 32 px per bit and row, 5 px between blocks and 15 px above each row for the
// bit numbers.
inline constexpr double kPacketBitWidth = 32;
inline constexpr double kPacketRowHeight = 32;
inline constexpr std::uint32_t kPacketBitsPerRow = 32;
inline constexpr double kPacketPaddingX = 5;
inline constexpr double kPacketPaddingY = 15;

PacketLayout layout_packet(const PacketDiagram& diagram);
std::string dump_packet_layout(const PacketDiagram& diagram, const PacketLayout& layout);

} // namespace mermaid
