/*
 * Checks the built-in welcome document in both languages: its encoding, its outline, the features
 * it shows and the match between the translations. A table of languages and section titles drives
 * the first three checks. The last one reduces each text to a list of line kinds, so the wording
 * may differ while the blocks must stay in step. Changing the blocks of one translation therefore
 * means changing the other in the same place.
 */
#include "reader/texts.h"

#include "document/document.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvane::reader {
namespace {

struct Welcome {
    UiLanguage language;
    // In document order with the document's own title first, because the outline test compares by
    // index.
    std::vector<std::string_view> section_titles;
};

const Welcome kWelcomes[] = {
    {UiLanguage::English,
     {"Velloq", "Start reading", "Editing", "Shortcuts", "Rendering", "Formulas",
      "Mermaid diagrams", "Known limitations"}},
    {UiLanguage::Chinese,
     {"Velloq", "开始阅读", "编辑文档", "快捷键", "渲染效果", "公式", "Mermaid 图", "已知限制"}},
};

// Line count, final LF and LF-only line ends are checked with the catalogue; the documents are
// also well-formed UTF-8 without a byte-order mark, so they decode to themselves.
TEST(WelcomeTextTest, IsPlainUtf8WithoutByteOrderMark) {
    for (const Welcome& welcome : kWelcomes) {
        const std::string_view text = welcome_text(welcome.language);
        const document::DecodedText decoded = document::decode_text(text);
        EXPECT_FALSE(decoded.invalid_utf8);
        EXPECT_FALSE(decoded.has_bom);
        EXPECT_FALSE(decoded.crlf);
        EXPECT_EQ(decoded.text, text);
        // The text holds 94 line feeds, so this also shows that split_lines adds no empty line
        // after the final one.
        EXPECT_EQ(document::split_lines(text).size(), 94u);
    }
}

TEST(WelcomeTextTest, OutlineIsTheTitleAndSevenSections) {
    for (const Welcome& welcome : kWelcomes) {
        const std::string_view text = welcome_text(welcome.language);
        const std::vector<document::Heading> headings = document::scan_headings(text);
        // Must be ASSERT: the loop uses the number of headings to index section_titles.
        ASSERT_EQ(headings.size(), welcome.section_titles.size());
        for (std::size_t i = 0; i < headings.size(); ++i) {
            EXPECT_EQ(headings[i].text, welcome.section_titles[i]);
            EXPECT_EQ(headings[i].level, i == 0 ? 1 : 2) << headings[i].text;
        }
        const document::DocStats stats = document::document_stats(text);
        EXPECT_EQ(stats.headings, 8u);
        // A loose lower bound: rewording the document won't break it, but a nearly empty text
        // will.
        EXPECT_GT(stats.units, 100u);
    }
}

// The documents show every feature they describe.
TEST(WelcomeTextTest, ShowsTheFeaturesItDescribes) {
    // Line feeds inside the pieces pin their place: "python" must end its fence line, and each
    // diagram type must be alone on the first line inside its fence.
    const std::string_view expected[] = {"**",
                                         "`",
                                         "> ",
                                         "- [x] ",
                                         "- [ ] ",
                                         "](http",
                                         "| --- | --- |",
                                         "```python\n",
                                         "$E = mc^2$",
                                         "\\frac{-b",
                                         "$$\n",
                                         "\\sum_{k=1}^{n}",
                                         "pmatrix",
                                         "```mermaid\nflowchart LR\n",
                                         "```mermaid\nsequenceDiagram\n",
                                         "STIX Two Math",
                                         "Ctrl+\\"};
    for (const Welcome& welcome : kWelcomes) {
        const std::string_view text = welcome_text(welcome.language);
        for (const std::string_view piece : expected) {
            EXPECT_NE(text.find(piece), std::string_view::npos)
                << piece << " language " << static_cast<int>(welcome.language);
        }
        // Catches one text being returned for both languages, which the pieces above can't tell
        // apart.
        EXPECT_NE(text,
                  welcome_text(welcome.language == UiLanguage::English ? UiLanguage::Chinese
                                                                       : UiLanguage::English));
    }
}

// A rough kind per line: the two translations must have the same block structure, line for line.
std::vector<std::string> line_kinds(std::string_view text) {
    std::vector<std::string> kinds;
    // Flipped by each line that starts with three backticks. While it is set, a line counts as
    // code whatever it begins with, so a "# comment" in Python isn't taken for a heading.
    bool in_fence = false;
    for (const document::DocLine& line : document::split_lines(text)) {
        const std::string_view t = line.text;
        std::string kind;
        // The order of the branches matters. Fences come first, or a closing fence would count as
        // code and in_fence would never be cleared; "- [" comes before "- ", or task items would
        // count as bullets.
        if (t.starts_with("```")) {
            kind = "fence";
            in_fence = !in_fence;
        } else if (in_fence) {
            kind = "code";
        } else if (t.empty()) {
            kind = "blank";
        } else if (t.starts_with("#")) {
            // The hash marks themselves are the kind, so "## Editing" gives "##" and heading
            // levels must agree between the translations too.
            kind = std::string(t.substr(0, t.find(' ')));
        } else if (t.starts_with("- [")) {
            kind = "task";
        } else if (t.starts_with("- ")) {
            kind = "bullet";
        } else if (t.starts_with("|")) {
            kind = "row";
        } else if (t.starts_with(">")) {
            kind = "quote";
        } else if (t.starts_with("$$")) {
            // No state is kept for formulas as it is for fences, so the lines between two "$$"
            // lines are classed by their own first characters.
            kind = "math";
        } else {
            kind = "text";
        }
        kinds.push_back(kind);
    }
    return kinds;
}

TEST(WelcomeTextTest, TranslationsHaveTheSameStructure) {
    // Comparing vectors covers the length as well as the order, so an extra line in one
    // translation fails too.
    EXPECT_EQ(line_kinds(welcome_text(UiLanguage::English)),
              line_kinds(welcome_text(UiLanguage::Chinese)));
}

} // namespace
} // namespace orvane::reader
