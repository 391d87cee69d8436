// Build-time tool: unpacks a WOFF 1 font into plain OpenType data and writes it as a C++
// source file defining the byte array that the mathtex library embeds.
//
//   woff_to_source INPUT.woff OUTPUT.cpp
//
// WOFF 1 is a header, a table directory and per-table zlib streams; the OpenType file is
// rebuilt with a fresh table directory and every table 4-byte aligned.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

std::uint32_t read_u32(const Bytes& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]};
}
std::uint16_t read_u16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
void put_u32(Bytes& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<unsigned char>(v >> shift));
}
void put_u16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<unsigned char>(v >> 8));
    b.push_back(static_cast<unsigned char>(v));
}

struct Table {
    std::uint32_t tag;
    std::uint32_t checksum;
    Bytes data;
};

bool fail(const char* message) {
    std::fprintf(stderr, "woff_to_source: %s\n", message);
    return false;
}

bool unpack(const Bytes& woff, Bytes& otf) {
    if (woff.size() < 44 || read_u32(woff, 0) != 0x774F4646) // "wOFF"
        return fail("not a WOFF 1 file");
    const std::uint32_t flavor = read_u32(woff, 4);
    const std::uint16_t count = read_u16(woff, 12);
    if (woff.size() < 44 + std::size_t{count} * 20)
        return fail("truncated table directory");
    std::vector<Table> tables;
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::size_t entry = 44 + std::size_t{i} * 20;
        const std::uint32_t offset = read_u32(woff, entry + 4);
        const std::uint32_t packed = read_u32(woff, entry + 8);
        const std::uint32_t length = read_u32(woff, entry + 12);
        if (std::size_t{offset} + packed > woff.size() || packed > length)
            return fail("table outside the file");
        Table table{read_u32(woff, entry), read_u32(woff, entry + 16), Bytes(length)};
        if (packed == length) {
            std::copy_n(woff.begin() + offset, length, table.data.begin());
        } else {
            uLongf out_length = length;
            if (uncompress(table.data.data(), &out_length, woff.data() + offset, packed) != Z_OK ||
                out_length != length)
                return fail("table does not decompress");
        }
        tables.push_back(std::move(table));
    }
    std::uint16_t power = 1, log2 = 0;
    while (power * 2 <= count) {
        power = static_cast<std::uint16_t>(power * 2);
        ++log2;
    }
    put_u32(otf, flavor);
    put_u16(otf, count);
    put_u16(otf, static_cast<std::uint16_t>(power * 16));
    put_u16(otf, log2);
    put_u16(otf, static_cast<std::uint16_t>(count * 16 - power * 16));
    std::uint32_t offset = 12 + std::uint32_t{count} * 16;
    for (const Table& table : tables) {
        put_u32(otf, table.tag);
        put_u32(otf, table.checksum);
        put_u32(otf, offset);
        put_u32(otf, static_cast<std::uint32_t>(table.data.size()));
        offset += static_cast<std::uint32_t>((table.data.size() + 3) & ~std::size_t{3});
    }
    for (const Table& table : tables) {
        otf.insert(otf.end(), table.data.begin(), table.data.end());
        otf.resize((otf.size() + 3) & ~std::size_t{3}, 0);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: woff_to_source INPUT.woff OUTPUT.cpp\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const Bytes woff{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Bytes otf;
    if (!in.eof() && !in.good())
        return fail("cannot read input"), 1;
    if (!unpack(woff, otf))
        return 1;

    std::string text = "// Generated from the STIX Two Math WOFF file; do not edit.\n"
                       "#include \"embedded_font.h\"\n\n"
                       "namespace mathtex::detail {\n"
                       "alignas(16) static const unsigned char kFontData[] = {\n";
    static const char digits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < otf.size(); ++i) {
        text += "0x";
        text += digits[otf[i] >> 4];
        text += digits[otf[i] & 15];
        text += (i % 24 == 23) ? ",\n" : ",";
    }
    text += "\n};\nconst unsigned char* embedded_font_data() { return kFontData; }\n"
            "std::size_t embedded_font_size() { return sizeof kFontData; }\n"
            "} // namespace mathtex::detail\n";
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << text;
    return out.good() ? 0 : 1;
}
