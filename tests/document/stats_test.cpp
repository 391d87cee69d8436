#include "document/document.h"

#include <gtest/gtest.h>

namespace orvane::document {

void PrintTo(const DocStats& s, std::ostream* os) {
    *os << "{units " << s.units << ", headings " << s.headings << ", minutes " << s.minutes << "}";
}

namespace {

struct UnitCase {
    std::string text;
    std::uint64_t units;
};

TEST(DocumentStatsTest, CountsWordUnits) {
    const UnitCase cases[] = {
        {"", 0},
        {"Hello, world", 2},
        {"don't", 2},
        {"e-mail", 2},
        {"3.14", 2},
        {"snake_case", 2},
        {"caf\xC3\xA9", 1},
        {"\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", 3}, // 中文字
        {"\xE4\xB8\xAD"
         "a\xE6\x96\x87",
         3}, // 中a文
        {"a\xE4\xB8\xAD"
         "b",
         3},                                                                 // a中b
        {"\xEC\x95\x88\xEB\x85\x95\xED\x95\x98\xEC\x84\xB8\xEC\x9A\x94", 5}, // 안녕하세요
        {"\xEF\xBD\xB1\xEF\xBD\xB2\xEF\xBD\xB3\xEF\xBD\xB4\xEF\xBD\xB5", 5}, // halfwidth ｱｲｳｴｵ
        {"\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88test", 4},                     // テスト + one word
        {"\xE3\x84\x85\xE3\x84\x86", 1},         // Bopomofo is Alphabetic but not CJK: one run
        {"\xEF\xBC\xA1\xEF\xBC\xA2 x", 2},       // fullwidth Latin letters form a word
        {"\xF0\xA0\x80\x80\xF0\xA0\x80\x81", 1}, // Extension B ideographs form a word
        {"x\xC2\xB2 \xE2\x85\xAB", 2},           // No (superscript two) and Nl (Roman twelve)
        {"a\xE3\x80\x80"
         "b",
         2}, // ideographic space separates
        {"a\xEF\xBF\xBD"
         "b",
         2}, // U+FFFD is a symbol
        {"a\xFF"
         "b",
         2}, // so is a stray byte
        {"  \t.,;!?-_ ()", 0},
        {"# Title", 1},
        {"    indented code counts", 3},
        {"a\r\nb\rc\n", 3}, // a lone CR separates words like any other control
    };
    for (const UnitCase& c : cases) {
        EXPECT_EQ(document_stats(c.text).units, c.units) << c.text;
    }
}

// Long lines are counted a block at a time; words, CJK characters and multi-byte letters that
// straddle the blocks must count exactly as they do in short lines.
TEST(DocumentStatsTest, LongLinesCountLikeTheirParts) {
    const UnitCase parts[] = {
        {"Hello, world", 2},
        {"snake_case", 2},
        {"caf\xC3\xA9", 1},
        {"\xE4\xB8\xAD"
         "a\xE6\x96\x87",
         3},
        {"\xEF\xBC\xA1\xEF\xBC\xA2", 1},
        {"abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", 1},
        {"@[`{/:", 0}, // the neighbours of the ASCII letter and digit ranges
        {"a\xFF"
         "b",
         2},
    };
    for (std::size_t shift = 0; shift < 16; ++shift) {
        std::string line(shift, ' ');
        std::uint64_t expected = 0;
        for (int round = 0; round < 7; ++round) {
            for (const UnitCase& part : parts) {
                line += part.text;
                line += round % 2 == 0 ? " " : "\xE3\x80\x80"; // ideographic space
                expected += part.units;
            }
        }
        EXPECT_EQ(document_stats(line).units, expected) << "shift " << shift;
    }
}

TEST(DocumentStatsTest, SkipsFrontMatterAndFencedCode) {
    const std::string text = "---\n"
                             "title: three words here\n"
                             "---\n"
                             "# One\n"
                             "```\n"
                             "int hidden = 0;\n"
                             "```\n"
                             "two words\n"
                             "~~~~\n"
                             "~~~\n"
                             "still hidden\n"
                             "~~~~~ closes\n"
                             "end\n";
    EXPECT_EQ(document_stats(text), (DocStats{4, 1, 1}));
}

TEST(DocumentStatsTest, UnclosedFenceHidesTheRest) {
    EXPECT_EQ(document_stats("a\n```\nb c d\n"), (DocStats{1, 0, 1}));
}

TEST(DocumentStatsTest, ReadingMinutes) {
    struct Case {
        std::uint64_t units;
        std::uint64_t minutes;
    };
    for (const Case c :
         {Case{1, 1}, Case{299, 1}, Case{300, 1}, Case{599, 1}, Case{600, 2}, Case{1500, 5}}) {
        std::string text;
        for (std::uint64_t i = 0; i < c.units; ++i) {
            text += i % 10 == 9 ? "w\n" : "w ";
        }
        const DocStats stats = document_stats(text);
        EXPECT_EQ(stats.units, c.units);
        EXPECT_EQ(stats.minutes, c.minutes) << c.units << " units";
    }
    EXPECT_EQ(document_stats("... !!! ---"), (DocStats{0, 0, 0}));
}

TEST(DocumentStatsTest, HeadingsCountEveryLevelAsTheScanDoes) {
    const std::string text = "# 1\n## 2\n### 3\n#### 4\n##### 5\n###### 6\n"
                             "Setext\n===\n"
                             "```\n# hidden\n```\n"
                             "    # code, not a heading\n"
                             "para\n---\n";
    const DocStats stats = document_stats(text);
    EXPECT_EQ(stats.headings, 8u);
    EXPECT_EQ(stats.headings, scan_headings(text).size());
}

} // namespace
} // namespace orvane::document
