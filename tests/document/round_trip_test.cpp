/*
 * Generates random well-formed UTF-8 files and checks that decoding and encoding them again gives
 * the same bytes. Each file uses one line-end style throughout, because encoding writes a single
 * style; files with mixed ends are covered by a separate test with fixed expectations.
 */
#include "document/document.h"

#include <gtest/gtest.h>

#include <random>

namespace orvane::document {
namespace {

// Appends the UTF-8 form of a scalar value.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // For U+4E2D the top four bits give E4, the middle six B8 and the low six AD. Surrogates
        // would be encoded here without complaint, so callers must not pass them.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A scalar value other than CR and LF, drawn mostly from ASCII and the edges of each UTF-8
// length (including U+FEFF, which must survive behind a byte-order mark).
char32_t random_character(std::mt19937& random) {
    static constexpr char32_t kInteresting[] = {0x00,   0x09,    0x7F,     0x80,   0x7FF,
                                                0x800,  0xD7FF,  0xE000,   0xFEFF, 0xFFFD,
                                                0xFFFF, 0x10000, 0x10FFFF, 0x4E2D, 0xAC00};
    const std::uint32_t pick = random() % 10;
    if (pick < 6) {
        // Yields 0x20 to 0x7E, the printable ASCII range.
        char32_t c = 0x20 + random() % 0x5F;
        return c;
    }
    if (pick < 8) {
        return kInteresting[random() % std::size(kInteresting)];
    }
    // Draws again on a surrogate, which would make the file ill-formed, and on CR or LF, which
    // would disturb the file's single line-end style.
    for (;;) {
        const char32_t c = random() % 0x110000;
        if ((c < 0xD800 || c > 0xDFFF) && c != '\r' && c != '\n') {
            return c;
        }
    }
}

struct Generated {
    std::string bytes;
    // The style chosen for the file, even if no line end gets written.
    bool crlf = false;
};

Generated random_file(std::mt19937& random) {
    Generated file;
    file.crlf = random() % 2 == 0;
    const bool bom = random() % 3 == 0;
    if (bom) {
        file.bytes = "\xEF\xBB\xBF";
    }
    const std::uint32_t lines = random() % 8;
    for (std::uint32_t line = 0; line < lines; ++line) {
        const std::uint32_t length = random() % 12;
        for (std::uint32_t i = 0; i < length; ++i) {
            append_utf8(file.bytes, random_character(random));
        }
        const bool last = line + 1 == lines;
        // The last line goes without a line end about half the time, so both kinds of file ending
        // occur.
        if (!last || random() % 2 == 0) {
            file.bytes += file.crlf ? "\r\n" : "\n";
        }
    }
    return file;
}

TEST(DocumentRoundTrip, WellFormedFilesInOneStyleComeBackByteForByte) {
    // A fixed seed makes a reported round number reproducible.
    std::mt19937 random(20261221);
    for (int round = 0; round < 5000; ++round) {
        const Generated file = random_file(random);
        const DecodedText decoded = decode_text(file.bytes);
        ASSERT_FALSE(decoded.invalid_utf8) << "round " << round;
        // Without an LF the decoder reports no CR LF whatever style was drawn, so there is nothing
        // to compare. The byte-order mark is not compared either: a file without one can still
        // begin with a random U+FEFF, which has the same bytes.
        if (decoded.text.find('\n') != std::string::npos) {
            ASSERT_EQ(decoded.crlf, file.crlf) << "round " << round;
        }
        ASSERT_EQ(encode_text(decoded.text, decoded.has_bom, decoded.crlf), file.bytes)
            << "round " << round;
    }
}

// One pair among three line ends loses to LF, while one among two is a tie and goes to CR LF.
TEST(DocumentRoundTrip, MixedLineEndsComeBackInTheMajorityStyle) {
    const DecodedText decoded = decode_text("a\r\nb\nc\n");
    EXPECT_EQ(encode_text(decoded.text, decoded.has_bom, decoded.crlf), "a\nb\nc\n");
    const DecodedText tie = decode_text("\xEF\xBB\xBF"
                                        "a\r\nb\n");
    EXPECT_EQ(encode_text(tie.text, tie.has_bom, tie.crlf), "\xEF\xBB\xBF"
                                                            "a\r\nb\r\n");
}

} // namespace
} // namespace orvane::document
