/*
 * Tests both directions of the text codec: decoding file bytes into text plus three facts
 * (byte-order mark, line-end style, invalid input), and encoding text back with a chosen mark and
 * style. Two tables drive the parameterised tests, one per direction. The line-end count behind
 * the style decision is also compared with a simple loop on random text, for each vector path the
 * processor offers.
 */
#include "document/document.h"

#include "document/line_ends.h"

#include <gtest/gtest.h>

#include <random>

namespace orvane::document {
namespace {

struct DecodeCase {
    const char* name;
    std::string bytes;
    // Expected text keeps its line ends as they were in the bytes; only a leading mark is removed
    // and ill-formed sequences are replaced.
    std::string text;
    bool has_bom;
    // True when CR LF wins the vote over the line ends, not merely when one pair occurs.
    bool crlf;
    bool invalid_utf8;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

// A std::string rather than a literal, so that the rows can join it to other text with +.
const std::string kFffd = "\xEF\xBF\xBD";

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

// EXPECT is used throughout so that one wrong fact does not hide the others.
TEST_P(DecodeTest, GivesTextAndFacts) {
    const DecodeCase& c = GetParam();
    const DecodedText decoded = decode_text(c.bytes);
    EXPECT_EQ(decoded.text, c.text);
    EXPECT_EQ(decoded.has_bom, c.has_bom);
    EXPECT_EQ(decoded.crlf, c.crlf);
    EXPECT_EQ(decoded.invalid_utf8, c.invalid_utf8);
}

// Only one complete mark at the very start is taken off; a second one stays as U+FEFF in the text,
// and two of its three bytes count as invalid input. The literals are split before "a" because it
// is a hex digit and would be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    ByteOrderMark, DecodeTest,
    ::testing::Values(DecodeCase{"empty", "", "", false, false, false},
                      DecodeCase{"bom_only", "\xEF\xBB\xBF", "", true, false, false},
                      DecodeCase{"bom_text", "\xEF\xBB\xBF# A\n", "# A\n", true, false, false},
                      DecodeCase{"truncated_bom", "\xEF\xBB", kFffd, false, false, true},
                      DecodeCase{"second_bom_stays",
                                 "\xEF\xBB\xBF\xEF\xBB\xBF"
                                 "a",
                                 "\xEF\xBB\xBF"
                                 "a",
                                 true, false, false},
                      DecodeCase{"bom_not_at_start", "a\xEF\xBB\xBF", "a\xEF\xBB\xBF", false, false,
                                 false}));

// Each maximal ill-formed subpart becomes one U+FFFD; the byte that ends a subpart starts the
// next character.
INSTANTIATE_TEST_SUITE_P(
    Replacement, DecodeTest,
    ::testing::Values(
        DecodeCase{"well_formed_kept", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80",
                   "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", false, false, false},
        DecodeCase{"stray_ff",
                   "a\xFF"
                   "b",
                   "a" + kFffd + "b", false, false, true},
        DecodeCase{"overlong_c0_80", "\xC0\x80", kFffd + kFffd, false, false, true},
        DecodeCase{"truncated_four_byte",
                   "\xF0\x90\x80"
                   "A",
                   kFffd + "A", false, false, true},
        DecodeCase{"truncated_at_end", "a\xE4\xB8", "a" + kFffd, false, false, true},
        DecodeCase{"overlong_e0", "\xE0\x80\x80", kFffd + kFffd + kFffd, false, false, true},
        DecodeCase{"surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd, false, false, true},
        DecodeCase{"last_before_surrogates", "\xED\x9F\xBF", "\xED\x9F\xBF", false, false, false},
        DecodeCase{"above_10ffff", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd, false, false,
                   true},
        DecodeCase{"max_scalar", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", false, false, false},
        DecodeCase{"f5_lead", "\xF5\x80", kFffd + kFffd, false, false, true},
        DecodeCase{"lone_continuations", "\x80\xBF", kFffd + kFffd, false, false, true},
        DecodeCase{"lead_cut_by_ascii", "\xE4\n", kFffd + "\n", false, false, true},
        DecodeCase{"lead_cut_by_lead", "\xE4\xB8\xE4\xB8\xAD", kFffd + "\xE4\xB8\xAD", false, false,
                   true},
        DecodeCase{"invalid_after_long_ascii", std::string(40, 'x') + "\xFF",
                   std::string(40, 'x') + kFffd, false, false, true},
        DecodeCase{"bom_then_invalid", "\xEF\xBB\xBF\xFF", kFffd, true, false, true},
        DecodeCase{"crlf_survives_replacement", "\xFF\r\n", kFffd + "\r\n", false, true, true}));

// Lone CRs have no vote. In "a\r\r\n" only the CR next to the LF forms a pair, and "\n\r" forms
// none. "\n\r\n" holds two LFs, one of them paired, which is a tie and therefore CR LF.
INSTANTIATE_TEST_SUITE_P(
    LineEndVote, DecodeTest,
    ::testing::Values(DecodeCase{"tie_goes_to_crlf", "a\r\nb\n", "a\r\nb\n", false, true, false},
                      DecodeCase{"lf_majority", "a\r\nb\nc\n", "a\r\nb\nc\n", false, false, false},
                      DecodeCase{"lf_only", "a\n", "a\n", false, false, false},
                      DecodeCase{"lone_crs_only", "a\rb\r", "a\rb\r", false, false, false},
                      DecodeCase{"no_line_end", "abc", "abc", false, false, false},
                      DecodeCase{"crlf_only", "a\r\nb\r\n", "a\r\nb\r\n", false, true, false},
                      DecodeCase{"cr_cr_lf_is_one_pair", "a\r\r\n", "a\r\r\n", false, true, false},
                      DecodeCase{"lf_cr_is_no_pair", "a\n\rb", "a\n\rb", false, false, false},
                      DecodeCase{"first_byte_lf", "\n\r\n", "\n\r\n", false, true, false}));

struct EncodeCase {
    const char* name;
    std::string text;
    bool has_bom;
    bool crlf;
    // The exact file content, including the mark if one was requested.
    std::string bytes;
};

void PrintTo(const EncodeCase& c, std::ostream* os) {
    *os << c.name;
}

class EncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, WritesOneLineEndStyle) {
    const EncodeCase& c = GetParam();
    EXPECT_EQ(encode_text(c.text, c.has_bom, c.crlf), c.bytes);
}

// Every LF is written in the chosen style, and a CR directly before it belongs to that line end.
// So "a\r\r\nb" written as LF loses one CR and becomes "a\r\nb", while written as CR LF it is
// unchanged. Other CRs are kept, and an empty text still gets its mark.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeTest,
    ::testing::Values(EncodeCase{"empty", "", false, false, ""},
                      EncodeCase{"empty_with_bom", "", true, false, "\xEF\xBB\xBF"},
                      EncodeCase{"empty_with_bom_crlf", "", true, true, "\xEF\xBB\xBF"},
                      EncodeCase{"mixed_to_crlf", "x\r\ny\nz", false, true, "x\r\ny\r\nz"},
                      EncodeCase{"mixed_to_lf", "x\r\ny\nz", false, false, "x\ny\nz"},
                      EncodeCase{"lone_cr_kept_lf", "a\rb", false, false, "a\rb"},
                      EncodeCase{"lone_cr_kept_crlf", "a\rb", false, true, "a\rb"},
                      EncodeCase{"cr_cr_lf_to_lf", "a\r\r\nb", false, false, "a\r\nb"},
                      EncodeCase{"cr_cr_lf_to_crlf", "a\r\r\nb", false, true, "a\r\r\nb"},
                      EncodeCase{"leading_lf_crlf", "\n\n", false, true, "\r\n\r\n"},
                      EncodeCase{"trailing_cr", "a\r", false, true, "a\r"},
                      EncodeCase{"bom_and_crlf", "# A\nb\n", true, true,
                                 "\xEF\xBB\xBF# A\r\nb\r\n"},
                      EncodeCase{"text_is_not_validated", "\xFF\n", false, true, "\xFF\r\n"}));

// The length is passed explicitly because construction from a plain character pointer would stop
// at the NUL after "a".
TEST(DecodeTest, KeepsEmbeddedNulBytes) {
    const std::string bytes("a\0b\n", 4);
    const DecodedText decoded = decode_text(bytes);
    EXPECT_EQ(decoded.text, bytes);
    EXPECT_FALSE(decoded.invalid_utf8);
}

} // namespace
} // namespace orvane::document

namespace orvane::document {
namespace {

// The line-end vote counts in blocks; compare it with a plain count on texts dense in CR and LF,
// long enough to overflow the per-block tallies, and with each style winning or tying.
TEST(DecodeTest, LineEndVoteMatchesAPlainCount) {
    std::mt19937 random(99);
    for (int round = 0; round < 400; ++round) {
        // 300 rounds of fewer than 200 pieces exercise short inputs and tails; the other 100 use
        // 4000 to 12999 pieces to fill the tallies.
        const std::size_t length = round < 300 ? random() % 200 : 4000 + random() % 9000;
        // Of eight equally likely picks, 0 to 3 produce CR LF while one produces a bare LF. Weight
        // 0 lets LF win, 1 brings the two close to a tie, and 3 favours CR LF.
        const int cr_weight = static_cast<int>(random() % 4);
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
            const int pick = static_cast<int>(random() % 8);
            text += pick < cr_weight ? "\r\n" : pick < 6 ? "a" : pick == 6 ? "\n" : "\r";
        }
        // Counted from the finished text rather than from the picks, because a lone CR followed by
        // a bare LF also forms a pair. The LF total includes the paired ones.
        std::uint64_t lf = 0;
        std::uint64_t pairs = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++lf;
                pairs += i > 0 && text[i - 1] == '\r' ? 1 : 0;
            }
        }
        for (const VectorPath path : {VectorPath::None, VectorPath::Ssse3, VectorPath::Avx2}) {
            // A path the processor lacks must be skipped, since its instructions could not be
            // executed.
            if (!vector_path_available(path)) {
                continue;
            }
            const LineEndCounts counts = count_line_ends(text, path);
            ASSERT_EQ(counts.lf, lf) << "round " << round << " path " << static_cast<int>(path);
            ASSERT_EQ(counts.crlf, pairs)
                << "round " << round << " path " << static_cast<int>(path);
        }
        // Doubling the pairs compares them with the bare LFs, ties included: one pair in two LFs
        // gives 2 >= 2. The test for at least one pair is needed because a text without line ends
        // would otherwise pass as 0 >= 0.
        ASSERT_EQ(decode_text(text).crlf, pairs > 0 && 2 * pairs >= lf)
            << "round " << round << ": " << pairs << " pairs, " << lf << " LF";
    }
}

} // namespace
} // namespace orvane::document
