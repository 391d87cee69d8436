/*
 * Checks the line-level building blocks of the document code: cutting a text into lines, finding
 * the end of front matter, and recognising a line that opens a code fence. The front matter cases
 * run on the output of the line splitter, so a splitting error shows up there as well. Fence cases
 * are given as bare line contents.
 */
#include "document/document.h"

#include <gtest/gtest.h>

namespace orvane::document {

void PrintTo(const DocLine& line, std::ostream* os) {
    *os << "{" << line.start << ", \"" << line.text << "\"}";
}

namespace {

struct SplitCase {
    const char* name;
    std::string_view text;
    // Each entry is the byte offset of the line in the text and its content without the line end.
    std::vector<DocLine> lines;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitLinesTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLinesTest, CutsBehindEveryLf) {
    EXPECT_EQ(split_lines(GetParam().text), GetParam().lines);
}

// CRs directly before the cut are dropped however many there are, but they still count in offsets:
// "a\r\r\nb" puts "b" at 4. A CR inside a line stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitLinesTest,
    ::testing::Values(SplitCase{"empty", "", {}}, SplitCase{"no_line_end", "abc", {{0, "abc"}}},
                      SplitCase{"one_lf", "\n", {{0, ""}}},
                      SplitCase{"final_lf_adds_no_line", "a\nb\n", {{0, "a"}, {2, "b"}}},
                      SplitCase{"crlf", "a\r\nbc\r\n", {{0, "a"}, {3, "bc"}}},
                      SplitCase{"cr_cr_lf", "a\r\r\nb", {{0, "a"}, {4, "b"}}},
                      SplitCase{"inner_cr_stays", "a\rb\n", {{0, "a\rb"}}},
                      SplitCase{"last_segment_loses_cr", "a\nb\r", {{0, "a"}, {2, "b"}}},
                      SplitCase{"blank_lines", "\n\n x\n", {{0, ""}, {1, ""}, {2, " x"}}}));

// Comparing addresses proves that the lines refer to the original buffer, which must therefore
// outlive them. "two" starts behind the four bytes of "one\n".
TEST(SplitLinesTest, LinesViewIntoTheText) {
    const std::string text = "one\ntwo";
    const std::vector<DocLine> lines = split_lines(text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].text.data(), text.data() + 4);
}

std::vector<DocLine> lines_of(std::string_view text) {
    return split_lines(text);
}

TEST(FrontMatterEndTest, FindsTheClosingLine) {
    struct Case {
        std::string text;
        // The zero-based index of the closing line, so content resumes one line later.
        std::optional<std::size_t> end;
    };
    std::string long_block = "---\n";
    for (int i = 1; i < 99; ++i) {
        long_block += "k: v\n";
    }
    const Case cases[] = {
        {"", std::nullopt},
        {"---\ntitle: x\n---\n# H\n", 2},
        {"---\n# A\n...\n", 2},
        {"---  \na\n--- \t\n", 2},        // trailing white space is ignored on both lines
        {" ---\na\n---\n", std::nullopt}, // indented opener
        {"----\na\n---\n", std::nullopt},
        {"---\na\nb\n", std::nullopt}, // never closed
        {"---\n---\n", 1},
        {"---\r\na\r\n---\r\n", 2},
        {long_block + "---\n", 99},                 // line 99 is the last that may close
        {long_block + "k: v\n---\n", std::nullopt}, // line 100 is too late
    };
    for (const Case& c : cases) {
        EXPECT_EQ(front_matter_end(lines_of(c.text)), c.end) << c.text.substr(0, 40);
    }
}

// The expected pair is the fence character and its run length, which may exceed three.
TEST(FenceOpenerTest, ReadsBacktickAndTildeRuns) {
    using Fence = std::optional<std::pair<char32_t, std::uint64_t>>;
    struct Case {
        std::string_view rest;
        Fence fence;
    };
    const Case cases[] = {
        {"```", Fence{{U'`', 3}}},
        {"````js title", Fence{{U'`', 4}}},
        {"~~~", Fence{{U'~', 3}}},
        {"~~~~ a ` b", Fence{{U'~', 4}}}, // anything may follow a tilde run
        {"``` a ` b", std::nullopt},      // a backtick behind a backtick run
        {"``", std::nullopt},
        {"~~", std::nullopt},
        {"", std::nullopt},
        {"a```", std::nullopt},
        {"-~~~", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fence_opener(c.rest), c.fence) << c.rest;
    }
}

} // namespace
} // namespace orvane::document
