// Pathological inputs: deep nesting, huge lines, many blocks, wide tables, arbitrary bytes.
// Each must build without crashing or overflowing the stack, and stay consistent.

#include <mdview/html_writer.h>
#include <mdview/model.h>

#include "model_invariants.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

std::string repeated(std::string_view piece, int count) {
    std::string out;
    out.reserve(piece.size() * count);
    for (int i = 0; i < count; ++i) {
        out += piece;
    }
    return out;
}

void expect_consistent(const std::string& text) {
    const auto doc = mdview::build_document(text);
    EXPECT_EQ(mdview::find_invariant_violation(doc), std::nullopt);
    // The HTML writer walks the same nesting; it must not recurse either.
    EXPECT_FALSE(mdview::to_html(doc).empty() && !doc.blocks().empty());
}

TEST(Robustness, TenThousandNestedBlockQuotes) {
    const std::string text = repeated(">", 10000) + " deep\n";
    const auto doc = mdview::build_document(text);
    EXPECT_EQ(doc.shown_text(), "deep");
    EXPECT_EQ(mdview::find_invariant_violation(doc), std::nullopt);
    EXPECT_NE(mdview::to_html(doc).find("deep"), std::string::npos);
}

TEST(Robustness, TenThousandNestedLists) {
    // "- - - x" opens a list inside the first item of the list before it.
    const std::string bullets = repeated("- ", 10000) + "x\n";
    const auto doc = mdview::build_document(bullets);
    EXPECT_EQ(doc.shown_text(), "x");
    EXPECT_EQ(mdview::find_invariant_violation(doc), std::nullopt);
    expect_consistent(repeated("1. ", 10000) + "y\n");
}

TEST(Robustness, OneMebibyteLine) {
    expect_consistent(repeated("word *em* `c` ", 1 << 16) + "\n");
}

TEST(Robustness, HundredThousandHeadings) {
    const std::string text = repeated("# Heading\n", 100000);
    const auto doc = mdview::build_document(text);
    EXPECT_EQ(doc.blocks().size(), 100000u);
    EXPECT_EQ(mdview::find_invariant_violation(doc), std::nullopt);
}

TEST(Robustness, ThousandColumnTable) {
    const std::string text = repeated("| h ", 1000) + "|\n" + repeated("|---", 1000) + "|\n" +
                             repeated("| c ", 1000) + "|\n";
    const auto doc = mdview::build_document(text);
    ASSERT_EQ(doc.tables().size(), 1u);
    EXPECT_EQ(doc.tables()[0].columns, 1000u);
    EXPECT_EQ(mdview::find_invariant_violation(doc), std::nullopt);
}

TEST(Robustness, InputsFoundByTheFuzzer) {
    // md4c closes an emphasis here that it never opened.
    expect_consistent("[foo *[bar (/uri)*](_N/ur`i_`)_\n");
    // A code line ended by a lone CR, then text whose source must not be claimed by the code.
    expect_consistent(std::string("-\t\t\0\r\xB6@ x\n", 9));
    // An empty fence in a quote must not swallow the next line's source.
    expect_consistent(std::string("> ```\nfoo\x04\0\x10```\n", 17));
}

TEST(Robustness, ArbitraryBytes) {
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> byte(0, 255);
    static constexpr std::string_view kMarkup = "*_`$[]()!<>#-|\\&;\n \t>0123.x";
    for (int round = 0; round < 200; ++round) {
        std::string text;
        for (int i = 0; i < 400; ++i) {
            // Mostly Markdown punctuation, so that the parser goes down many paths.
            text += round % 2 ? static_cast<char>(byte(random))
                              : kMarkup[byte(random) % kMarkup.size()];
        }
        expect_consistent(text);
    }
}

} // namespace
