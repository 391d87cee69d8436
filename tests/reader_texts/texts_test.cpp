/*
 * Checks chosen interface texts word for word, the filling of named placeholders and the shape of
 * the built-in welcome document. Placeholder pairs are applied one after another to the same text,
 * so their order matters. The welcome document also goes through the heading scanner, which ties
 * its wording to what the document code recognises.
 */
#include "document/document.h"
#include "reader/texts.h"

#include <gtest/gtest.h>

namespace orvane::reader {
namespace {

TEST(Texts, EveryKeyHasATextInBothLanguages) {
    for (UiLanguage language : {UiLanguage::Chinese, UiLanguage::English})
        for (std::size_t key = 0; key < kTextKeyCount; ++key)
            EXPECT_FALSE(ui_text(TextKey(key), language).empty()) << key;
}

TEST(Texts, SampleTextsAreExact) {
    struct Case {
        TextKey key;
        const char* english;
        const char* chinese;
    };
    const Case cases[] = {
        {TextKey::OpenFileTip, "Open File", "打开文件"},
        {TextKey::SidebarTip, "Collapse or expand sidebar (Ctrl+\\)", "折叠或展开侧栏 (Ctrl+\\)"},
        {TextKey::SearchPlaceholder, "Search document\u2026", "搜索文档\u2026"},
        {TextKey::ThemeTip, "Theme: {label} (click to switch)", "主题：{label}（点击切换）"},
        {TextKey::StatusStats,
         "UTF-8 \u00b7 {units} words \u00b7 {headings} headings \u00b7 about {minutes} min read",
         "UTF-8 \u00b7 {units} 字 \u00b7 {headings} 个标题 \u00b7 约 {minutes} 分钟读完"},
        {TextKey::AuthorLabel, "Author: ", "作者："},
        {TextKey::UnsavedMessage, "\"{title}\" has unsaved changes", "「{title}」有未保存的修改"},
        {TextKey::WelcomeReadOnly,
         "The built-in welcome document can't be edited. Open a Markdown file first.",
         "内置欢迎文档不能编辑，请先打开一个 Markdown 文件"},
        {TextKey::EditingHint, "Editing \u00b7 Ctrl+S to save \u00b7 Ctrl+E to read",
         "编辑中 \u00b7 Ctrl+S 保存 \u00b7 Ctrl+E 回到阅读"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui_text(c.key, UiLanguage::English), c.english);
        EXPECT_EQ(ui_text(c.key, UiLanguage::Chinese), c.chinese);
    }
    // A key's number is also its index in the text tables, so this fails when keys inserted or
    // removed before EditingHint shift the numbering.
    EXPECT_EQ(static_cast<int>(TextKey::EditingHint), 46);
}

TEST(Texts, FillPlaceholders) {
    struct Case {
        const char* text;
        std::vector<Placeholder> pairs;
        const char* expected;
    };
    // In the first "Cannot open" case the path pair puts in "p{error}", then the error pair
    // replaces that {error} and the template's own, giving "pE: E". In the second, {path} arrives
    // only after the path pair has run, so it stays. Skipping over the inserted value is also what
    // lets "{x}" filled with "{x}{x}" come to an end. In "{{x}}" only the inner "{x}" matches, and
    // the outer braces remain.
    const Case cases[] = {
        {"{x} and {x}", {{"x", "1"}}, "1 and 1"},
        {"no placeholder", {{"x", "1"}}, "no placeholder"},
        {"{missing} stays", {}, "{missing} stays"},
        {"{a}{b}", {{"a", "A"}}, "A{b}"},
        // A value is searched by later pairs but not by its own.
        {"Cannot open {path}: {error}",
         {{"path", "p{error}"}, {"error", "E"}},
         "Cannot open pE: E"},
        {"Cannot open {path}: {error}",
         {{"path", "P"}, {"error", "e{path}"}},
         "Cannot open P: e{path}"},
        {"{x}", {{"x", "{x}{x}"}}, "{x}{x}"},
        {"{{x}}", {{"x", "v"}}, "{v}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fill_placeholders(c.text, c.pairs), c.expected) << c.text;
}

TEST(Texts, WelcomeDocuments) {
    for (UiLanguage language : {UiLanguage::Chinese, UiLanguage::English}) {
        std::string_view text = welcome_text(language);
        // Both translations must have the same number of line feeds. As the last byte must be one
        // as well, they amount to 94 complete lines with no unfinished one after them.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 94);
        EXPECT_EQ(text.back(), '\n');
        EXPECT_EQ(text.find('\r'), std::string_view::npos);
        auto headings = document::scan_headings(text);
        // Stops the test on a wrong count, as headings[0] is read next without a check.
        ASSERT_EQ(headings.size(), 8u);
        EXPECT_EQ(headings[0].level, 1);
        EXPECT_EQ(headings[0].text, "Velloq");
        for (std::size_t i = 1; i < headings.size(); ++i)
            EXPECT_EQ(headings[i].level, 2);
        for (const char* example :
             {"$$", "```mermaid", "sequenceDiagram", "flowchart LR", "- [x]", "STIX Two Math"})
            EXPECT_NE(text.find(example), std::string_view::npos) << example;
    }
}

} // namespace
} // namespace orvane::reader
