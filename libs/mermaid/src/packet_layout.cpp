/*
 * Splits packet fields into one block per row of bits they touch, places blocks and title, and can
 * print the result as text.
 */
#include "packet_layout.h"

#include "svg_writer.h"

namespace mermaid {

PacketLayout layout_packet(const PacketDiagram& diagram) {
    PacketLayout layout;
    const double row_step = kPacketRowHeight + kPacketPaddingY;
    for (std::size_t i = 0; i < diagram.fields.size(); ++i) {
        const PacketField& field = diagram.fields[i];
        // A field of bits 24 to 39 gives 24-31 at x = 24 * 32 + 1 = 769, then 32-39 at x = 1, both
        // 8 * 32 - 5 = 251 wide.
        for (std::uint32_t start = field.start; start <= field.end;) {
            std::uint32_t row = start / kPacketBitsPerRow;
            std::uint32_t end = std::min(field.end, (row + 1) * kPacketBitsPerRow - 1);
            double x = (start % kPacketBitsPerRow) * kPacketBitWidth + 1;
            double width = (end - start + 1) * kPacketBitWidth - kPacketPaddingX;
            layout.blocks.push_back(
                {i, start, end,
                 Rect{x, row * row_step + kPacketPaddingY, width, kPacketRowHeight}});
            layout.rows = std::max<std::size_t>(layout.rows, row + 1);
            // Can't wrap, as the parser keeps ends below kMaxPacketBits.
            start = end + 1;
        }
    }
    const double width = kPacketBitWidth * kPacketBitsPerRow + 2;
    // The last row's step is room for the title when there is one.
    double height = row_step * (layout.rows + 1) - (diagram.title.empty() ? kPacketRowHeight : 0);
    layout.size = {width, height};
    // With one row and a title the height is 47 * 2 = 94 and this centre lies at 70.5. Without a
    // title the height is 62, 15 px below the block, and the point goes unused.
    layout.title_center = {width / 2, height - row_step / 2};
    return layout;
}

std::string dump_packet_layout(const PacketDiagram& diagram, const PacketLayout& layout) {
    auto n = [](double v) { return SvgWriter::number(v); };
    std::string out = "packet " + n(layout.size.width) + "x" + n(layout.size.height) + " rows " +
                      std::to_string(layout.rows) + "\n";
    for (const PacketBlock& block : layout.blocks)
        out += "block " + std::to_string(block.start) + "-" + std::to_string(block.end) + " \"" +
               diagram.fields[block.field].label + "\" at " + n(block.box.x) + "," +
               n(block.box.y) + " " + n(block.box.width) + "x" + n(block.box.height) + "\n";
    if (!diagram.title.empty())
        out += "title at " + n(layout.title_center.x) + "," + n(layout.title_center.y) + "\n";
    return out;
}

} // namespace mermaid
