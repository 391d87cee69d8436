/*
 * Checks the Unicode lookups used to classify characters. White space is compared with a
 * written-out set over the whole code space, while word characters are sampled at cases where the
 * rule is easy to get wrong.
 */
#include "document/unicode_tables.h"

#include <gtest/gtest.h>

#include <set>

namespace orvane::document::unicode {
namespace {

TEST(UnicodeTablesTest, WhiteSpaceIsExactlyTheUnicodeSet) {
    const std::set<char32_t> expected = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                                         0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                         0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                                         0x2029, 0x202F, 0x205F, 0x3000};
    // The bound is inclusive and surrogates are not skipped, so an extra or a missing entry
    // anywhere in the table fails.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        ASSERT_EQ(is_white_space(c), expected.count(c) == 1)
            << std::hex << "U+" << static_cast<std::uint32_t>(c);
    }
    // One past the last code point must give false rather than fail in the lookup.
    EXPECT_FALSE(is_white_space(0x110000));
}

// Letters and numbers of any script count, but underscore and apostrophe do not, so "don't" is two
// words.
TEST(UnicodeTablesTest, WordCharacters) {
    struct Case {
        char32_t c;
        bool word;
    };
    const Case cases[] = {
        {U'a', true},     {U'Z', true},      {U'0', true},
        {U'_', false},    {U'\'', false},    {0x00E9, true}, // é
        {0x00B2, true},                                      // superscript two, No
        {0x2160, true},                                      // Roman numeral one, Nl
        {0x0661, true},                                      // Arabic-Indic digit one, Nd
        {0x0301, false}, // combining acute accent, Mn without Alphabetic
        {0x0345, true},  // combining ypogegrammeni, Other_Alphabetic
        {0x3105, true},  // Bopomofo
        {0xFF21, true},  // fullwidth A
        {0x20000, true}, // Extension B ideograph
        {0xFFFD, false},  {0x3000, false},   {0x00A0, false},
        {0x1F600, false}, {0x10FFFF, false}, {0x110000, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_word_character(c.c), c.word) << std::hex << "U+" << static_cast<unsigned>(c.c);
    }
    // Ties the expectations to one Unicode release; new tables need this string and possibly the
    // cases changed. STREQ compares characters, not pointers.
    EXPECT_STREQ(kUnicodeVersion, "15.0.0");
}

} // namespace
} // namespace orvane::document::unicode
