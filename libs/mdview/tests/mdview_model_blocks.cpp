// The block model of small documents, compared as text dumps.

#include <mdview/model.h>
#include <mdview/model_dump.h>

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>

namespace {

// One row of the table: the source to parse and the exact dump expected of it. The views point at
// string literals and get their length from the terminating zero, so a row written this way cannot
// hold a NUL byte in its Markdown.
struct DumpCase {
    std::string_view name;
    std::string_view markdown;
    std::string_view dump;
};

// In the dumps, src is a half-open byte range of the Markdown that leaves out the final line end:
// "# Title" is 0..7, and the paragraph after the blank line starts at 9. Two more spaces of indent
// mean one level deeper, and a block's runs stand on the line below it, each quoted, with its
// formats in braces. Offsets count bytes, not characters, so an edit to a row's Markdown shifts
// every later range in that row.
constexpr DumpCase kCases[] = {
    {"empty", "", ""},
    {"heading and paragraph with formats", "# Title\n\nSome *em* **strong** ~~del~~ `code`.\n",
     "Heading level=1 src=0..7 \"Title\"\n"
     "  \"Title\"\n"
     "Paragraph src=9..45 \"Some em strong del code.\"\n"
     "  \"Some \" \"em\"{em} \" \" \"strong\"{strong} \" \" \"del\"{del} \" \" \"code\"{code} "
     "\".\"\n"},
    {"setext heading and soft and hard breaks", "a\nb  \nc\n===\n",
     "Heading level=1 setext src=0..7 \"a b\\nc\"\n"
     "  \"a\" \" \"{soft} \"b\" \"\\n\"{hard} \"c\"\n"},
    {"tight ordered list with start number and tasks", "3. one\n4. [x] done\n5. [ ] open\n",
     "List ordered start=3 tight src=0..30\n"
     "  ListItem src=0..6\n"
     "    Paragraph src=0..6 \"one\"\n"
     "      \"one\"\n"
     "  ListItem task=checked src=7..18\n"
     "    Paragraph src=7..18 \"done\"\n"
     "      \"done\"\n"
     "  ListItem task=open src=19..30\n"
     "    Paragraph src=19..30 \"open\"\n"
     "      \"open\"\n"},
    {"empty items keep their own lines", "a\n\n- [ ] \n-\n",
     "Paragraph src=0..1 \"a\"\n"
     "  \"a\"\n"
     "List bullet tight src=3..11\n"
     "  ListItem task=open src=3..9\n"
     "  ListItem src=10..11\n"},
    {"loose bullet list", "- a\n\n- b\n",
     "List bullet loose src=0..8\n"
     "  ListItem src=0..3\n"
     "    Paragraph src=0..3 \"a\"\n"
     "      \"a\"\n"
     "  ListItem src=5..8\n"
     "    Paragraph src=5..8 \"b\"\n"
     "      \"b\"\n"},
    {"nested block quotes", "> a\n> > b\n",
     "BlockQuote src=0..9\n"
     "  Paragraph src=0..3 \"a\"\n"
     "    \"a\"\n"
     "  BlockQuote src=4..9\n"
     "    Paragraph src=4..9 \"b\"\n"
     "      \"b\"\n"},
    {"fenced code keeps the first word of the info string", "```Mermaid graph\nA-->B\n```\n",
     "CodeBlock fenced lang=Mermaid src=0..26 \"A-->B\"\n"},
    {"indented code and a fence without info have no language", "    x = 1\n\n```\ny\n```\n",
     "CodeBlock indented src=0..9 \"x = 1\"\n"
     "CodeBlock fenced src=11..20 \"y\"\n"},
    {"table with alignments and a short row", "| a | b |\n|:--|--:|\n| 1 |\n",
     "Table 2x2 src=0..25 \"a\\tb\\n1\\t\"\n"
     "  \"a\"\n"
     "  \"b\"\n"
     "  \"1\"\n"},
    {"display math on its own is a block, inline math stays in the text",
     "$$\nE = mc^2\n$$\n\nA $x$ b.\n",
     "DisplayMath src=0..14 \"E = mc^2\"\n"
     "Paragraph src=16..24 \"A x b.\"\n"
     "  \"A \" \"x\"{math} \" b.\"\n"},
    {"prices stay text", "costs $5 and $10\n",
     "Paragraph src=0..16 \"costs $5 and $10\"\n"
     "  \"costs $5 and $10\"\n"},
    {"raw HTML is shown as text", "<div>\n*x*\n</div>\n\na <b>c</b>\n",
     "HtmlBlock src=0..16 \"<div>\\n*x*\\n</div>\"\n"
     "Paragraph src=18..28 \"a <b>c</b>\"\n"
     "  \"a \" \"<b>\"{html} \"c\" \"</b>\"{html}\n"},
    {"links, autolinks and images show their text", "[t](u) <https://x.y> ![alt](i.png) ![](j)\n",
     "Paragraph src=0..41 \"t https://x.y alt \"\n"
     "  \"t\"{link} \" \" \"https://x.y\"{link,auto} \" \" \"alt\"{img} \" \" \"\"{img}\n"},
    {"entities are decoded", "&amp; &copy; &#35; &#x1F600; &bogus;\n",
     "Paragraph src=0..36 \"& \xC2\xA9 # \xF0\x9F\x98\x80 &bogus;\"\n"
     "  \"&\" \" \" \"\xC2\xA9\" \" \" \"#\" \" \" \"\xF0\x9F\x98\x80\" \" \" \"&bogus;\"\n"},
    {"front matter is a block of its own", "---\ntitle: x\n---\n# H\n",
     "FrontMatter src=0..17 \"title: x\"\n"
     "Heading level=1 src=17..20 \"H\"\n"
     "  \"H\"\n"},
    {"thematic breaks between paragraphs", "a\n\n***\n\n---\nb\n",
     "Paragraph src=0..1 \"a\"\n"
     "  \"a\"\n"
     "ThematicBreak src=3..6 \"\"\n"
     "ThematicBreak src=8..11 \"\"\n"
     "Paragraph src=12..13 \"b\"\n"
     "  \"b\"\n"},
    {"CRLF line ends never reach the shown text", "a\r\nb  \r\n\r\n```\r\nx\r\ny\r\n```\r\n",
     "Paragraph src=0..6 \"a b\"\n"
     "  \"a\" \" \"{soft} \"b\"\n"
     "CodeBlock fenced src=10..24 \"x\\ny\"\n"},
    {"lone CR line ends bound source lines like LF", "# T\r\r- [x] \r- b\r\r```\rx\r```\r",
     "Heading level=1 src=0..3 \"T\"\n"
     "  \"T\"\n"
     "List bullet tight src=5..15\n"
     "  ListItem task=checked src=5..11\n"
     "  ListItem src=12..15\n"
     "    Paragraph src=12..15 \"b\"\n"
     "      \"b\"\n"
     "CodeBlock fenced src=17..26 \"x\"\n"},
    {"CJK text keeps its bytes", "# \xE4\xB8\xAD\xE6\x96\x87\n",
     "Heading level=1 src=0..8 \"\xE4\xB8\xAD\xE6\x96\x87\"\n"
     "  \"\xE4\xB8\xAD\xE6\x96\x87\"\n"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DumpCase. Without it a failing case would be described by a generic print of the struct instead
// of its name.
void PrintTo(const DumpCase& c, std::ostream* out) {
    *out << c.name;
}

// Holds no state; it only ties the parameter type to the test below.
class BlockDump : public testing::TestWithParam<DumpCase> {};

TEST_P(BlockDump, MatchesExpected) {
    const DumpCase& c = GetParam();
    // The whole dump is compared as one string, so a changed range, flag, nesting level or run
    // split fails the case even when the shown text is still right.
    EXPECT_EQ(mdview::dump_document(mdview::build_document(c.markdown)), c.dump);
}

// Each row becomes a test of its own, so one failing row does not hide the others.
INSTANTIATE_TEST_SUITE_P(Documents, BlockDump, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DumpCase>& info) {
                             // GoogleTest wants parameter names that are unique and free of spaces
                             // and punctuation. "loose bullet list" becomes "loose_bullet_list";
                             // two row names that differ only in punctuation would collide.
                             std::string name;
                             for (const char ch : info.param.name) {
                                 // The cast matters because std::isalnum is undefined for negative
                                 // values, which a plain char may hold.
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

TEST(BlockModel, ShownTextSeparatesBlocksByOneLineEnd) {
    const auto doc = mdview::build_document("# A\n\npara\n\n- x\n- y\n\n```\ncode\n```\n");
    // The blank lines of the source collapse to a single line end between blocks, the two items of
    // the tight list are separated in the same way, and nothing follows the last block.
    EXPECT_EQ(doc.shown_text(), "A\npara\nx\ny\ncode");
}

TEST(BlockModel, CodeAndMathValuesAreThePluginInputs) {
    const auto doc =
        mdview::build_document("```mermaid\ngraph TD\n  A-->B\n```\n\n$$a+b$$\n\nx $y^2$\n");
    const auto blocks = doc.blocks();
    // Must be fatal, since the lines below index blocks 0 to 2.
    ASSERT_EQ(blocks.size(), 3u);
    // Checked fatally before the pointer is dereferenced on the next line.
    ASSERT_NE(doc.code_info(blocks[0]), nullptr);
    EXPECT_EQ(doc.code_info(blocks[0])->lang, "mermaid");
    // The value starts after the info line and leaves out the line end before the closing fence,
    // while the two spaces before A stay.
    EXPECT_EQ(doc.value(blocks[0]), "graph TD\n  A-->B");
    EXPECT_EQ(blocks[1].kind, mdview::BlockKind::DisplayMath);
    EXPECT_EQ(doc.value(blocks[1]), "a+b");
    const auto runs = doc.runs(blocks[2]);
    // The text "x " and the formula; the line end of the source adds no run.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].kind, mdview::RunKind::Math);
    // The dollar signs are markup and not part of the value.
    EXPECT_EQ(doc.value(runs[1]), "y^2");
}

TEST(BlockModel, LinksKeepTargetAndTitleAndImagesTheirLink) {
    const auto doc = mdview::build_document("[a &amp; b](http://x.y/?q=1&amp;r=2 \"T\") "
                                            "[![img](/p.png)](http://z)\n");
    const auto links = doc.links();
    // Images are counted as links too: the text link, the link around the image, and the image
    // itself.
    ASSERT_EQ(links.size(), 3u);
    // Entities are decoded in the target, so &amp; arrives as a plain &.
    EXPECT_EQ(links[0].target, "http://x.y/?q=1&r=2");
    EXPECT_EQ(links[0].title, "T");
    EXPECT_EQ(links[1].target, "http://z");
    EXPECT_EQ(links[2].target, "/p.png");
    EXPECT_EQ(links[2].enclosing, 1u);
}

TEST(BlockModel, InvalidUtf8IsShownAsReplacementCharacters) {
    // The literal is split because a hex escape takes as many hex digits as follow, and "b" is
    // one: unsplit, it would be read as part of the escape.
    const auto doc = mdview::build_document("a\xFF"
                                            "b\n");
    // The bytes EF BF BD are U+FFFD in UTF-8; the single bad byte gives exactly one of them, and
    // its neighbours are kept.
    EXPECT_EQ(doc.shown_text(), "a\xEF\xBF\xBD"
                                "b");
}

} // namespace
