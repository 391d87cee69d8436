/*
 * Checks how label text becomes measured lines: entity codes are decoded, breaks and emphasis
 * split the text into runs, and lines wrap at a given width. lines_of() flattens a laid-out block
 * into a string so that lines and styles can be compared at once. Width checks rely on real font
 * metrics, so they use limits and comparisons, not fixed pixel values.
 */
#include "label_text.h"

#include <gtest/gtest.h>

namespace mermaid {
namespace {

const FontStyle kFont{16, false, false};

// Joins lines with | and puts * before a bold run and _ before an italic one. Nothing marks the
// end of a run, so "**bold** and *italic*" becomes "*bold and _italic".
std::string lines_of(const LabelBlock& block) {
    std::string out;
    for (const TextLine& line : block.lines) {
        if (!out.empty())
            out += "|";
        for (const TextRun& run : line.runs)
            out += std::string(run.bold ? "*" : "") + (run.italic ? "_" : "") + run.text;
    }
    return out;
}

// Codes work as #name;, &name; and by decimal or hexadecimal number, and anything unknown stays as
// typed. 1114112 is 0x110000, one past the last code point, and 55296 is 0xD800, the first
// surrogate; both turn into U+FFFD, while #0; is left alone.
TEST(LabelTextTest, DecodesEntityCodes) {
    struct Case {
        const char* text;
        const char* decoded;
    } cases[] = {
        {"I #9829; it", "I \u2665 it"},
        {"#quot;quoted#quot;", "\"quoted\""},
        {"a &amp; b &lt;c&gt;", "a & b <c>"},
        {"&#9829; &#x2665;", "\u2665 \u2665"},
        {"#35; stays #nope; and #", "# stays #nope; and #"},
        {"#0; and #1114112;", "#0; and \uFFFD"}, // no NUL, nothing past Unicode
        {"#55296;", "\uFFFD"},                   // a lone surrogate
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode_entities(c.text), c.decoded) << c.text;
}

// Plain text still honours b and i tags and drops others such as span, keeping their content. In
// Markdown an underscore inside a word is no emphasis, so snake_case survives.
TEST(LabelTextTest, SplitsLinesAndEmphasis) {
    struct Case {
        const char* text;
        LabelSyntax syntax;
        const char* lines;
    } cases[] = {
        {"one<br>two<br/>three<BR />four", LabelSyntax::Plain, "one|two|three|four"},
        {"a\nb", LabelSyntax::Plain, "a|b"},
        {"<b>bold</b> and <i>it</i><span>x</span>", LabelSyntax::Plain, "*bold and _itx"},
        {"**bold** and *italic*", LabelSyntax::Markdown, "*bold and _italic"},
        {"__bold__ _it_ snake_case", LabelSyntax::Markdown, "*bold _it snake_case"},
        {"line one\nline two", LabelSyntax::Markdown, "line one|line two"},
        {"a < b > c", LabelSyntax::Plain, "a < b > c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lines_of(layout_label(c.text, c.syntax, kFont)), c.lines) << c.text;
}

TEST(LabelTextTest, WrapsAtTheWidthAndKeepsWordsWhole) {
    LabelBlock block = layout_label("a Markdown string that is long enough to wrap onto more lines",
                                    LabelSyntax::Markdown, kFont, 200);
    ASSERT_GT(block.lines.size(), 1u);
    for (const TextLine& line : block.lines) {
        EXPECT_LE(line.width, 200.0);
        // The space at which a line breaks is dropped, not carried over to the next line.
        EXPECT_NE(line.runs.front().text.front(), ' ');
    }
    // Steps lie between lines, so three lines take two steps plus one font height.
    EXPECT_EQ(block.height, (block.lines.size() - 1) * block.line_step + font_height(kFont));
    // A single word longer than the width stays whole on its own line.
    EXPECT_EQ(layout_label("Supercalifragilisticexpialidocious x", LabelSyntax::Markdown, kFont, 50)
                  .lines.size(),
              2u);
}

// The text has no spaces, so wrapping only at words would leave one overlong line. With glyphs
// about 16 wide, its 22 characters need roughly four lines of six.
TEST(LabelTextTest, WrapsChineseBetweenCharacters) {
    LabelBlock block = layout_label("这是一个很长的中文标签需要换行显示在多行上面",
                                    LabelSyntax::Markdown, kFont, 100);
    EXPECT_GT(block.lines.size(), 2u);
    for (const TextLine& line : block.lines)
        EXPECT_LE(line.width, 100.0);
}

TEST(LabelTextTest, MeasuresWithRealFonts) {
    double narrow = text_width("iiii", kFont);
    double wide = text_width("WWWW", kFont);
    // An estimate by character count would give both strings the same width.
    EXPECT_GT(wide, narrow * 2);
    EXPECT_GT(text_width("Bold", FontStyle{16, true, false}), text_width("Bold", kFont));
    EXPECT_TRUE(layout_label("", LabelSyntax::Plain, kFont).empty());
}

} // namespace
} // namespace mermaid
