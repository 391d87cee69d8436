// Mapping between Markdown source offsets and shown-text offsets.

#include <mdview/model.h>

#include "model_invariants.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

using mdview::ShownRange;

// The shown text of the mapped source range start..end, or "<none>".
std::string mapped_text(const mdview::Document& doc, std::uint64_t start, std::uint64_t end) {
    // The result is optional. A source range that shows nothing comes back empty and is turned
    // into a text the table can compare with.
    const auto range = doc.map_source_to_shown(start, end);
    return range ? std::string(doc.shown(*range)) : std::string("<none>");
}

// Returns the first occurrence only, so a needle that appears earlier in the text gives the
// earlier offset.
std::uint64_t offset_of(std::string_view text, std::string_view needle) {
    const std::size_t found = text.find(needle);
    // EXPECT rather than ASSERT, because the fatal form cannot be used in a function that returns
    // a value. After a miss the test carries on with npos, but is already marked as failed.
    EXPECT_NE(found, std::string_view::npos) << needle;
    return found;
}

// One source fragment and what a reader would see selected for it.
struct MappingCase {
    std::string_view name;
    std::string_view markdown;
    std::string_view source_piece; // mapped from its first occurrence in markdown
    std::string_view shown;        // the shown text it maps to
};

// Two behaviours meet here. Plain text is cut to the byte, so "ol" inside *bold* stays "ol",
// whereas entities and formulas are indivisible: "amp" yields the whole "&" and "+" the whole
// "x+y". Marks at the edges of a piece drop out, and a piece made only of marks yields no range.
constexpr MappingCase kCases[] = {
    {"plain text maps exactly", "Hello brave world\n", "brave", "brave"},
    {"a heading line maps to its text", "## Title here\n", "## Title here", "Title here"},
    {"emphasis marks are not shown", "a *bold* b\n", "*bold*", "bold"},
    {"part of an emphasised word", "a *bold* b\n", "ol", "ol"},
    {"an entity maps as a whole", "x &amp; y\n", "amp", "&"},
    {"a formula maps as a whole", "a $x+y$ b\n", "+", "x+y"},
    {"a display formula maps as a whole", "$$\na+b\n$$\n", "a+b", "a+b"},
    {"a table cell", "| a | bc |\n|---|---|\n| 1 | 22 |\n", "22", "22"},
    {"code block line", "```\nline one\nline two\n```\n", "line two", "line two"},
    {"front matter body", "---\nkey: v\n---\ntext\n", "key", "key"},
    {"a range over two blocks", "# A\n\nB c\n", "A\n\nB", "A\nB"},
    {"CJK characters", "\xE4\xB8\xAD\xE6\x96\x87 text\n", "\xE6\x96\x87", "\xE6\x96\x87"},
    {"markup alone shows nothing", "a\n\n***\n\nb\n", "***", "<none>"},
    {"front-matter fence shows nothing", "---\nk: v\n---\nx\n", "---", "<none>"},
};

// Its instances run under the prefix "Documents/", which keeps them apart from the plain test of
// the same suite name below.
class SourceToShown : public testing::TestWithParam<MappingCase> {};

TEST_P(SourceToShown, MapsToExpectedText) {
    const MappingCase& c = GetParam();
    const auto doc = mdview::build_document(c.markdown);
    const std::uint64_t start = offset_of(c.markdown, c.source_piece);
    // The end offset is exclusive, so start plus the byte length covers exactly the piece.
    EXPECT_EQ(mapped_text(doc, start, start + c.source_piece.size()), c.shown);
}

// Lets a failure name the case in words.
void PrintTo(const MappingCase& c, std::ostream* out) {
    *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(Documents, SourceToShown, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<MappingCase>& info) {
                             std::string name;
                             for (const char ch : info.param.name) {
                                 // Characters other than letters and digits become underscores, so
                                 // "a table cell" is listed as "a_table_cell".
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

TEST(SourceToShown, RejectsEmptyReversedOutOfTextAndCutCharacters) {
    // Two characters of three bytes each and a line end: valid cuts are at 0, 3, 6 and 7.
    const std::string text = "\xE4\xB8\xAD\xE6\x96\x87\n";
    const auto doc = mdview::build_document(text);
    EXPECT_FALSE(doc.map_source_to_shown(2, 2));
    EXPECT_FALSE(doc.map_source_to_shown(3, 1));
    // One past the size of 7, so the end lies outside the source.
    EXPECT_FALSE(doc.map_source_to_shown(0, text.size() + 1));
    EXPECT_FALSE(doc.map_source_to_shown(1, 3)); // starts inside the first character
    EXPECT_FALSE(doc.map_source_to_shown(0, 4)); // ends inside the second character
    // With no markup before it, the first character has the same offsets on both sides.
    EXPECT_EQ(doc.map_source_to_shown(0, 3), (ShownRange{0, 3}));
}

TEST(ShownToSource, RoundTripsPlainTextAndLandsOnEdgesOfAtomicContent) {
    const std::string text = "# Head\n\nSome *em* and $x^2$ &amp; end\n";
    const auto doc = mdview::build_document(text);
    // Fatal, since every search below relies on this exact text.
    ASSERT_EQ(doc.shown_text(), "Head\nSome em and x^2 & end");
    const std::string_view shown = doc.shown_text();
    // Plain text: every byte maps back to the same byte.
    for (const std::string_view word : {"Head", "Some", "em", "end"}) {
        // Each word's first occurrence in the shown text must be the word itself; "Some" does not
        // contain "em", so that search is unambiguous.
        const std::uint64_t at = shown.find(word);
        EXPECT_EQ(text.substr(doc.shown_to_source(at), word.size()), word);
    }
    // Inside a formula or an entity: the start of its source.
    EXPECT_EQ(doc.shown_to_source(shown.find("^2")), text.find("$x^2$"));
    // The single shown byte stands for five source bytes, and the first of them is reported.
    EXPECT_EQ(doc.shown_to_source(shown.find('&')), text.find("&amp;"));
    // The heading's source offset qualifies for its heading line.
    EXPECT_GE(doc.shown_to_source(0), 0u);
    // The loop above already pins this offset to 2, the H of "Head"; this states the weaker rule
    // that it lies on the first line.
    EXPECT_LT(doc.shown_to_source(0), text.find('\n'));
}

TEST(ShownToSource, RangeRoundTripThroughBothDirections) {
    const std::string text = "- item one\n- item two\n\n> quoted *text* here\n";
    const auto doc = mdview::build_document(text);
    const std::uint64_t start = text.find("quoted");
    const std::uint64_t end = text.find(" here");
    const auto shown = doc.map_source_to_shown(start, end);
    // Fatal, because the range is dereferenced from here on.
    ASSERT_TRUE(shown);
    EXPECT_EQ(doc.shown(*shown), "quoted text");
    EXPECT_EQ(doc.shown_to_source(shown->start), start);
    // The shown end is the position of the space before "here", so it maps past the closing
    // asterisk and not onto it.
    EXPECT_EQ(doc.shown_to_source(shown->end), end);
}

TEST(BlockAtShown, FindsTheBlockHoldingAnOffset) {
    const auto doc = mdview::build_document("# A\n\npara\n");
    const auto blocks = doc.blocks();
    EXPECT_EQ(blocks[doc.block_at_shown(0)].kind, mdview::BlockKind::Heading);
    // The shown text is "A", a line end and "para", so offset 3 is the second letter of the
    // paragraph.
    EXPECT_EQ(blocks[doc.block_at_shown(3)].kind, mdview::BlockKind::Paragraph);
    // With no blocks there is no index to return, and kNone takes its place; it must not be used
    // to index blocks.
    EXPECT_EQ(mdview::build_document("").block_at_shown(0), mdview::kNone);
}

TEST(Invariants, HoldForAMixedDocument) {
    // Puts many constructs side by side: front matter, nested lists, a task, a quote, code, a
    // table, both kinds of math, raw HTML, links, a hard break and a CR LF in an otherwise LF
    // text.
    const std::string text = "---\na: b\n---\n# T\n\n1. x\n   - [ ] y\n\n> q\n\n```c\nint;\n```\n\n"
                             "| a | b |\n|---|:-:|\n| `c` | **d** |\n\n$$\nk\n$$\n\n"
                             "<p>html</p>\n\nA [link](u) ![i](v) www.example.com $y$ a\\\nb\r\nc\n";
    const auto doc = mdview::build_document(text);
    // nullopt means that no violation was found.
    EXPECT_EQ(mdview::find_invariant_violation(doc), std::nullopt);
}

} // namespace
