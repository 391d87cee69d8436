// Packet diagrams: fields by bit range, rows of 32 bits, the bit numbers.
#include "chart_test_support.h"
#include "packet_layout.h"
#include "packet_parser.h"
#include "source_preamble.h"

namespace mermaid {
namespace {

// Reads the preamble first, because the packet parser takes the preamble's body and the offset of
// the keyword in it. GoogleTest evaluates the streamed message only when the expectation fails, so
// std::get<ParseError> does not throw after a good parse. A failed parse is recorded and an empty
// diagram returned, so the calling test carries on.
PacketDiagram parsed(const std::string& text) {
    Preamble p = read_preamble(text);
    auto result = parse_packet(p.body, p.keyword_offset);
    EXPECT_TRUE(std::holds_alternative<PacketDiagram>(result)) << std::get<ParseError>(result).what;
    return std::holds_alternative<PacketDiagram>(result) ? std::get<PacketDiagram>(result)
                                                         : PacketDiagram{};
}

// A "+n" field takes n bits from where the previous field ended: "+8" gives 0-7, "+1" then gives
// 8-8, and the explicit range that follows has to begin at 9.
TEST(PacketParser, FieldsByRangeSingleBitAndCount) {
    struct Case {
        const char* lines;
        std::vector<PacketField> fields;
    } cases[] = {
        {"0-15: \"Source\"\n16-31: \"Dest\"", {{0, 15, "Source"}, {16, 31, "Dest"}}},
        {"0: \"A\"\n1: \"B\"", {{0, 0, "A"}, {1, 1, "B"}}},
        {"+8: \"First\"\n+1: \"Flag\"\n9-15: \"Rest\"",
         {{0, 7, "First"}, {8, 8, "Flag"}, {9, 15, "Rest"}}},
        {"  0-3 :  \"Spaced label\"  ", {{0, 3, "Spaced label"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsed(std::string("packet-beta\n") + c.lines).fields, c.fields) << c.lines;
    EXPECT_EQ(parsed("packet\ntitle  TCP header \n0-1: \"x\"").title, "TCP header");
}

// The two numbers closing each case are the line and column, both counted from 1. In "0-7: a" the
// unquoted label is the sixth character, hence 2, 6. A gap and an overlap give the same advice,
// since after 0-7 the only valid start is 8.
TEST(PacketParser, ErrorsNameTheLineAndTheExpectedStart) {
    const testing::ErrorCase cases[] = {
        {"gap", "packet-beta\n0-7: \"a\"\n9-15: \"b\"", "is not contiguous. It should start from 8",
         3, 1},
        {"overlap", "packet-beta\n0-7: \"a\"\n4-15: \"b\"", "should start from 8", 3, 1},
        {"reversed", "packet-beta\n0-7: \"a\"\n15-8: \"b\"", "End must be greater than start", 3,
         1},
        {"no label", "packet-beta\n0-7: a", "expected a quoted label", 2, 6},
        {"no colon", "packet-beta\n0-7 \"a\"", "expected ':'", 2, 5},
        {"word", "packet-beta\nfield: \"a\"", "unexpected token 'field', expected a bit range", 2,
         1},
        {"too long", "packet-beta\n0-40000: \"huge\"", "too long", 2, 1},
        {"zero count", "packet-beta\n+0: \"none\"", "expected a bit count", 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::expect_error(c);
    }
}

// The input covers bits 0 to 40, which is 41 bits and so two rows of 32. Three fields become four
// blocks: 0-23, 24-31, 32-39 and 40.
TEST(PacketLayout, FieldsCrossingARowAreSplitAndNumbered) {
    PacketDiagram diagram = parsed("packet-beta\n0-23: \"a\"\n24-39: \"crosses\"\n40: \"bit\"");
    PacketLayout layout = layout_packet(diagram);
    // This has to be an ASSERT, because the lines below index up to blocks[3].
    ASSERT_EQ(layout.blocks.size(), 4u);
    EXPECT_EQ(layout.rows, 2u);
    // The crossing field ends the first row and starts the second.
    EXPECT_EQ(layout.blocks[1].start, 24u);
    EXPECT_EQ(layout.blocks[1].end, 31u);
    EXPECT_EQ(layout.blocks[2].start, 32u);
    EXPECT_EQ(layout.blocks[2].end, 39u);
    EXPECT_EQ(layout.blocks[2].box.x, layout.blocks[0].box.x);
    EXPECT_GT(layout.blocks[2].box.y, layout.blocks[1].box.bottom());
    // Widths are in proportion to the bits, less the gap.
    EXPECT_DOUBLE_EQ(layout.blocks[0].box.width, 24 * kPacketBitWidth - kPacketPaddingX);
    EXPECT_DOUBLE_EQ(layout.blocks[3].box.width, kPacketBitWidth - kPacketPaddingX);
    for (const PacketBlock& b : layout.blocks)
        EXPECT_LE(b.box.right(), layout.size.width);

    // The angle brackets make a number match only as the whole text of an element, so ">0<" is not
    // satisfied by the 0 in 40. 31 and 32 appear nowhere in the source; they exist only because
    // the field was split.
    std::string svg = render("packet-beta\n0-23: \"a\"\n24-39: \"crosses\"\n40: \"bit\"").svg();
    for (const char* number : {">0<", ">23<", ">24<", ">31<", ">32<", ">39<", ">40<"})
        EXPECT_NE(svg.find(number), std::string::npos) << number;
}

class PacketCorpus : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(PacketCorpus, MatchesItsDumpAndDraws) {
    std::string text = testing::read_file(GetParam());
    for (Theme theme : {Theme::Default, Theme::Dark}) {
        Result result = render(text, RenderOptions{theme, {}});
        ASSERT_TRUE(result.ok()) << result.error().message;
        testing::expect_drawable(result.svg());
    }
    // Parses the text again because the dump needs the diagram and its layout, not the SVG. The
    // ASSERT above leaves the test if rendering fails, so this point is reached only for text that
    // rendered in both themes.
    Preamble p = read_preamble(text);
    PacketDiagram diagram = std::get<PacketDiagram>(parse_packet(p.body, p.keyword_offset));
    testing::expect_layout_dump(GetParam(), dump_packet_layout(diagram, layout_packet(diagram)));
}

INSTANTIATE_TEST_SUITE_P(Corpus, PacketCorpus,
                         ::testing::ValuesIn(testing::chart_corpus("packet-")),
                         [](const auto& info) { return testing::case_name(info.param); });

} // namespace
} // namespace mermaid
