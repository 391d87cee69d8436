// The inline-math acceptance rule and the front-matter rule.

#include <mdview/model.h>

#include "inline_math_rule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string_view>

namespace {

// Both results are needed: a formula and plain text can show the same characters, so the shown
// text alone would not reveal which one was built.
struct MathCase {
    std::string_view markdown;
    std::string_view shown;
    int formulas;
};

// What a paragraph shows and how many formulas it holds.
constexpr MathCase kMathCases[] = {
    {"costs $5 and $10", "costs $5 and $10", 0},
    {"$x$", "x", 1},
    {"a $x^2$ b", "a x^2 b", 1},
    {"$ x$", "$ x$", 0}, // opening followed by white space
    {"$x $", "$x $", 0}, // closing preceded by white space
    {"$x$1", "$x$1", 0}, // closing followed by a digit
    {"$x$.", "x.", 1},   // punctuation after the closing is fine
    {"$a$ and $b$", "a and b", 2},
    {"$$x$$ inline", "x inline", 1},
    {"\\$x$", "$x$", 0},                                       // an escaped dollar opens nothing
    {"costs $5 and **only** $10", "costs $5 and only $10", 0}, // markup inside stays markup
    {"$5 `a$b` $6", "$5 a$b $6", 0},
};

int count_formulas(const mdview::Document& doc) {
    int count = 0;
    // Called without a block, runs() is used here to go through the runs of the document as a
    // whole.
    for (const auto& run : doc.runs()) {
        count += run.kind == mdview::RunKind::Math ? 1 : 0;
    }
    return count;
}

TEST(InlineMath, FollowsTheDollarRule) {
    // The checks do not stop the loop, so each row is tried, and the Markdown streamed after a
    // check tells which one failed.
    for (const MathCase& c : kMathCases) {
        const auto doc = mdview::build_document(c.markdown);
        EXPECT_EQ(doc.shown_text(), c.shown) << c.markdown;
        EXPECT_EQ(count_formulas(doc), c.formulas) << c.markdown;
    }
}

TEST(InlineMath, RuleOnItsOwn) {
    EXPECT_TRUE(mdview::accept_inline_math("x", 0));
    // White space counts only at the two ends of a formula, so an inner space is accepted. The
    // second argument is the character after the closing dollar, 0 when there is none.
    EXPECT_TRUE(mdview::accept_inline_math("a b", ' '));
    EXPECT_FALSE(mdview::accept_inline_math("", 0));
    EXPECT_FALSE(mdview::accept_inline_math("\tx", 0));
    EXPECT_FALSE(mdview::accept_inline_math("x\n", 0));
    // A digit right after the closing dollar makes it look like a price.
    EXPECT_FALSE(mdview::accept_inline_math("x", '7'));
}

TEST(InlineMath, MarkupInsideARejectedFormulaKeepsItsFormat) {
    const auto doc = mdview::build_document("costs $5 and **only** $10\n");
    const auto runs = doc.runs();
    const auto bold = std::find_if(runs.begin(), runs.end(), [](const mdview::InlineRun& run) {
        // The format is a set of bits, so the test masks one out instead of comparing the whole
        // value.
        return (run.format & mdview::format::Strong) != 0;
    });
    // Fatal, as the iterator is dereferenced next.
    ASSERT_NE(bold, runs.end());
    EXPECT_EQ(doc.shown(bold->shown()), "only");
}

TEST(InlineMath, RejectedFormulaMapsBackToItsSourceExactly) {
    const std::string_view text = "costs $5 and $10\n";
    const auto doc = mdview::build_document(text);
    // "and" lies between the two dollars, in the stretch that was first a candidate formula. Had
    // it stayed one, the whole content would come back instead of the word.
    const auto range = doc.map_source_to_shown(text.find("and"), text.find("and") + 3);
    ASSERT_TRUE(range);
    EXPECT_EQ(doc.shown(*range), "and");
}

// The expected line is counted from 0 and is that of the closing mark: "---", "title: x", "---"
// gives 2. No value means that the text has no front matter.
struct FrontMatterCase {
    std::string_view markdown;
    std::optional<std::uint32_t> end_line;
};

// A line of three dots closes the block as well, while the opening line must be the very first and
// not indented.
constexpr FrontMatterCase kFrontMatterCases[] = {
    {"---\ntitle: x\n---\n# H\n", 2},  {"---\n# A\n...\n", 2},
    {"---  \r\nk: v\r\n---\r\n", 2},   // trailing white space and CR LF
    {"--- \xE3\x80\x80\nk\n---\n", 2}, // an ideographic space is trimmed too
    {" ---\nk\n---\n", std::nullopt},  // indented opening line
    {"---\nno close\n", std::nullopt}, {"", std::nullopt},
    {"text\n---\n", std::nullopt},
};

TEST(FrontMatter, FindsTheClosingLine) {
    for (const FrontMatterCase& c : kFrontMatterCases) {
        EXPECT_EQ(mdview::front_matter_end_line(c.markdown), c.end_line) << c.markdown;
    }
}

TEST(FrontMatter, ClosingLineMustComeWithinNinetyNineLines) {
    std::string within = "---\n";
    for (int i = 0; i < 98; ++i) {
        within += "k: v\n";
    }
    std::string beyond = within + "k: v\n---\n";
    within += "---\n";
    EXPECT_EQ(mdview::front_matter_end_line(within), 99u);
    EXPECT_EQ(mdview::front_matter_end_line(beyond), std::nullopt);
    // Without front matter the first "---" is Markdown again: a rule.
    EXPECT_EQ(mdview::build_document(beyond).blocks().front().kind,
              mdview::BlockKind::ThematicBreak);
}

TEST(FrontMatter, IsShownMutedAndNotParsed) {
    const auto doc = mdview::build_document("---\n# not a heading\n*x*\n---\nbody\n");
    const auto blocks = doc.blocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].kind, mdview::BlockKind::FrontMatter);
    // The fences are left out, and the inner lines appear with their # and * untouched.
    EXPECT_EQ(doc.shown(blocks[0].shown), "# not a heading\n*x*");
    EXPECT_EQ(blocks[1].kind, mdview::BlockKind::Paragraph);
}

} // namespace
