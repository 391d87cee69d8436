/*
 * Table-driven checks of how scan_headings finds ATX and setext headings in Markdown text. Each
 * table row pairs a text with the exact list of headings expected from it, and one parameterised
 * test body compares the two for the ATX, setext, fence and front matter tables. A second fixture
 * takes bare lines and adds the underlines itself, and one plain test builds a text too long for a
 * table. The printers turn failing values into readable output. Offsets are bytes into the whole
 * text, with the end exclusive.
 */
#include "document/document.h"

#include <gtest/gtest.h>

namespace orvane::document {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Heading and outside the unnamed one below; otherwise a failed comparison would not use it.
void PrintTo(const Heading& h, std::ostream* os) {
    *os << "{\"" << h.text << "\", " << h.start << ", " << h.end << ", level "
        << static_cast<int>(h.level) << "}";
}

namespace {

struct HeadingCase {
    const char* name;
    // Given to the scanner unchanged, so the offsets in a row count its CR and LF bytes too.
    std::string text;
    // Each entry reads text, start, end, level. The text is trimmed but the range is not: "  #
    // Title  #  " gives "Title" with the range 0 to 14, the whole line without its line end.
    std::vector<Heading> headings;
};

// Only the name is shown, which keeps raw line breaks and invalid bytes out of the test listing.
void PrintTo(const HeadingCase& c, std::ostream* os) {
    *os << c.name;
}

// Shared by four instantiations, whose prefixes (Atx, Setext and so on) become part of the suite
// name. That is why the plain TEST further down can use the same suite name without a fixture
// clash.
class ScanHeadingsTest : public ::testing::TestWithParam<HeadingCase> {};

// Comparing whole vectors also catches surplus headings and a wrong order, so an empty list
// asserts that nothing was found.
TEST_P(ScanHeadingsTest, FindsHeadings) {
    EXPECT_EQ(scan_headings(GetParam().text), GetParam().headings);
}

// Up to three spaces of indentation and one to six hashes are accepted, and a space or tab must
// follow the run. A closing run counts only behind a space or tab: "# foo#" keeps its hash, and so
// does a run behind U+3000, although U+3000 is trimmed at the ends of a text. Multi-byte
// characters count by their bytes: 2 for "# ", 3 for U+3000, 1 for "A" and 2 for U+00A0 make the
// end 8.
INSTANTIATE_TEST_SUITE_P(
    Atx, ScanHeadingsTest,
    ::testing::Values(
        HeadingCase{"empty", "", {}}, HeadingCase{"no_line_end", "# A", {{"A", 0, 3, 1}}},
        HeadingCase{"crlf_range_before_line_end", "# Title\r\n", {{"Title", 0, 7, 1}}},
        HeadingCase{"indented_with_closing_run", "  # Title  #  ", {{"Title", 0, 14, 1}}},
        HeadingCase{"four_spaces_is_code", "    # Title", {}},
        HeadingCase{"tab_is_no_indentation", "\t# Title", {}},
        HeadingCase{"no_space_after_run", "#Title\n#5 kg\n", {}},
        HeadingCase{"seven_hashes", "####### word", {}},
        HeadingCase{"six_hashes", "###### six", {{"six", 0, 10, 6}}},
        HeadingCase{"tab_after_run", "#\tx", {{"x", 0, 3, 1}}},
        HeadingCase{"closing_run_glued", "# foo#", {{"foo#", 0, 6, 1}}},
        HeadingCase{"closing_run", "# foo #", {{"foo", 0, 7, 1}}},
        HeadingCase{"closing_run_after_tab", "# foo \t##", {{"foo", 0, 9, 1}}},
        HeadingCase{"only_closing_run", "# ###", {}}, HeadingCase{"bare_hash", "#", {}},
        HeadingCase{"unicode_spaces_trimmed",
                    "# \xE3\x80\x80"
                    "A\xC2\xA0",
                    {{"A", 0, 8, 1}}},
        HeadingCase{
            "ideographic_space_keeps_run", "# A\xE3\x80\x80##", {{"A\xE3\x80\x80##", 0, 8, 1}}},
        HeadingCase{"inline_markup_stays",
                    "## *a* `b` [c](d) <i>e</i>",
                    {{"*a* `b` [c](d) <i>e</i>", 0, 26, 2}}},
        HeadingCase{"document_order", "## B\n# A\n", {{"B", 0, 4, 2}, {"A", 5, 8, 1}}},
        HeadingCase{"offsets_count_crlf", "x\r\n\r\n### C  \r\n", {{"C", 5, 12, 3}}},
        HeadingCase{"invalid_bytes_are_text", "# \xFF\n", {{"\xFF", 0, 3, 1}}}));

// Only the line directly above an underline becomes the heading, so "a\nb\n===\n" yields "b" at 2
// to 3. An underline is a single unbroken run of one character, indented by at most three spaces
// and with nothing behind it. The text line is judged more loosely: even one indented by four
// spaces counts. A used underline cannot serve as text for the next one, since it begins with a
// blocking character itself.
INSTANTIATE_TEST_SUITE_P(
    Setext, ScanHeadingsTest,
    ::testing::Values(HeadingCase{"equals", "Foo\n=\n", {{"Foo", 0, 3, 1}}},
                      HeadingCase{"dashes", "Foo\n---\n", {{"Foo", 0, 3, 2}}},
                      HeadingCase{"three_space_underline", "Foo\n   ===\n", {{"Foo", 0, 3, 1}}},
                      HeadingCase{"four_space_underline", "Foo\n    ===\n", {}},
                      HeadingCase{"spaced_underline", "Foo\n= =\n", {}},
                      HeadingCase{"trailing_space_underline", "Foo\n=== \n", {}},
                      HeadingCase{"mixed_underline", "Foo\n=-\n", {}},
                      HeadingCase{"last_paragraph_line", "a\nb\n===\n", {{"b", 2, 3, 1}}},
                      HeadingCase{"blank_line_between", "Foo\n\n===\n", {}},
                      HeadingCase{"spaces_line_between", "Foo\n   \n---\n", {}},
                      HeadingCase{"text_trimmed_range_not", "  Foo  \n---\n", {{"Foo", 0, 7, 2}}},
                      HeadingCase{"indented_code_line", "    code\n---\n", {{"code", 0, 8, 2}}},
                      HeadingCase{"after_atx", "# A\n---\n", {{"A", 0, 3, 1}}},
                      HeadingCase{"failed_atx_is_text", "#Foo\n---\n", {}}, // begins with "#"
                      HeadingCase{"underline_after_failed_underline", "- x\n---\n---\n", {}},
                      HeadingCase{"underline_as_text", "a\n===\n===\n", {{"a", 0, 1, 1}}},
                      HeadingCase{
                          "ten_digits", "1234567890. x\n===\n", {{"1234567890. x", 0, 13, 1}}},
                      HeadingCase{"digits_only", "2024\n===\n", {{"2024", 0, 4, 1}}},
                      HeadingCase{"digit_then_letter", "1a. x\n---\n", {{"1a. x", 0, 5, 2}}},
                      HeadingCase{"crlf", "Foo\r\n---\r\n", {{"Foo", 0, 3, 2}}}));

// A text line that begins like block syntax never becomes a setext heading.
class SetextBlockerTest : public ::testing::TestWithParam<const char*> {};

// Both underlines are tried, since a blocked line must stay blocked for level 1 and level 2 alike.
// The std::string conversion is needed because two character pointers cannot be added.
TEST_P(SetextBlockerTest, MakesNoHeading) {
    EXPECT_EQ(scan_headings(std::string(GetParam()) + "\n---\n"), std::vector<Heading>{});
    EXPECT_EQ(scan_headings(std::string(GetParam()) + "\n===\n"), std::vector<Heading>{});
}

// One to nine digits followed by "." or ")" block a line even without a space, hence "3.5 kg". Ten
// digits, digits alone or "1a." do not, as the setext table shows.
INSTANTIATE_TEST_SUITE_P(Lines, SetextBlockerTest,
                         ::testing::Values("- item", "> quote", "| cell |", "* x", "+ x", ": def",
                                           "~x", "=x", "`x`", "1. item", "2) item", "3.5 kg",
                                           "123456789. x"));

// A fence closes only on a run of its own character that is at least as long as the opener. Text
// behind the closing run is tolerated, but a backtick behind a backtick run is not, so that line
// leaves the block open. Fence lines also break the link between a text line and a later
// underline.
INSTANTIATE_TEST_SUITE_P(
    Fences, ScanHeadingsTest,
    ::testing::Values(
        HeadingCase{"backtick_fence", "```\n# not a heading\n```\n", {}},
        HeadingCase{"info_string", "```js\n# no\n```\n# yes\n", {{"yes", 15, 20, 1}}},
        HeadingCase{"backtick_in_info_opens_nothing", "``` a`b\n# yes\n", {{"yes", 8, 13, 1}}},
        HeadingCase{"longer_fence_not_closed_by_shorter",
                    "````\n```\n# no\n````\n# yes\n",
                    {{"yes", 19, 24, 1}}},
        HeadingCase{"tilde_not_closed_by_backticks", "~~~\n```\n# no\n", {}},
        HeadingCase{"closing_run_with_text", "```\n``` trailing\n# yes\n", {{"yes", 17, 22, 1}}},
        HeadingCase{"longer_closing_run", "~~~\n~~~~~\n# yes\n", {{"yes", 10, 15, 1}}},
        HeadingCase{"unclosed_hides_rest", "# A\n~~~\n# B\n# C\n", {{"A", 0, 3, 1}}},
        HeadingCase{"indented_fence", "   ```\n# no\n   ```\n# yes\n", {{"yes", 19, 24, 1}}},
        HeadingCase{"four_space_fence_is_code", "    ```\n# yes\n", {{"yes", 8, 13, 1}}},
        HeadingCase{"closing_line_backtick_after_run", "```\n``` `\n# no\n", {}},
        HeadingCase{"fence_clears_previous_line", "Foo\n```\n```\n---\n", {}},
        HeadingCase{"fence_line_is_no_text_line", "```\nFoo\n```\n===\n", {}}));

// The block must open on the very first line and be closed, or its lines are scanned as ordinary
// text. In the first row the block takes 4 + 9 + 4 bytes, so the heading starts at 17.
INSTANTIATE_TEST_SUITE_P(
    FrontMatter, ScanHeadingsTest,
    ::testing::Values(HeadingCase{"skipped", "---\ntitle: x\n---\n# H\n", {{"H", 17, 20, 1}}},
                      HeadingCase{"closed_by_dots", "---\n# A\n...\n", {}},
                      HeadingCase{"lines_are_no_previous_line", "---\na\n---\n---\n", {}},
                      HeadingCase{
                          "fence_inside_is_ignored", "---\n```\n---\n# H\n", {{"H", 12, 15, 1}}},
                      HeadingCase{"unclosed_is_text", "---\n# A\n", {{"A", 4, 7, 1}}},
                      HeadingCase{"not_at_top", "\n---\n# A\n---\n", {{"A", 5, 8, 1}}}));

TEST(ScanHeadingsTest, FrontMatterClosedTooLateIsScannedAsText) {
    std::string text = "---\n";
    for (int i = 1; i < 100; ++i) {
        text += "x\n";
    }
    text += "---\n# H\n";
    // Line 100 closes nothing; the block's last "x" line and the "---" make a setext heading.
    const std::vector<Heading> headings = scan_headings(text);
    // Has to be an ASSERT: the lines below index the vector and would read out of range if fewer
    // headings came back.
    ASSERT_EQ(headings.size(), 2u);
    EXPECT_EQ(headings[0].text, "x");
    EXPECT_EQ(headings[0].level, 2);
    EXPECT_EQ(headings[1].text, "H");
}

} // namespace
} // namespace orvane::document
