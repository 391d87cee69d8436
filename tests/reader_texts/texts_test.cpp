#include "reader/texts.h"

#include "document/document.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace orvane::reader {
namespace {

constexpr UiLanguage kLanguages[] = {UiLanguage::Chinese, UiLanguage::English};

std::set<std::string> placeholders_in(std::string_view text) {
    std::set<std::string> names;
    for (std::size_t open = text.find('{'); open != std::string_view::npos;
         open = text.find('{', open + 1)) {
        const std::size_t close = text.find('}', open);
        if (close == std::string_view::npos) {
            break;
        }
        names.emplace(text.substr(open + 1, close - open - 1));
    }
    return names;
}

TEST(ReaderTextsTest, BothTablesHoldEveryKey) {
    EXPECT_EQ(static_cast<std::size_t>(TextKey::EditingHint) + 1, kTextKeyCount);
    EXPECT_EQ(kTextKeyCount, 47u);
    for (const UiLanguage language : kLanguages) {
        const std::string_view* table = ui_texts(language);
        for (std::size_t key = 0; key < kTextKeyCount; ++key) {
            const std::string_view text = table[key];
            EXPECT_EQ(text, ui_text(static_cast<TextKey>(key), language));
            EXPECT_FALSE(text.empty()) << "key " << key;
            EXPECT_FALSE(document::decode_text(text).invalid_utf8) << "key " << key;
            EXPECT_EQ(text.find_first_of("\r\n"), std::string_view::npos) << "key " << key;
        }
    }
    EXPECT_NE(ui_texts(UiLanguage::Chinese)[0], ui_texts(UiLanguage::English)[0]);
}

TEST(ReaderTextsTest, TemplatesHaveTheSamePlaceholdersInBothLanguages) {
    const std::map<TextKey, std::set<std::string>> templates = {
        {TextKey::ThemeTip, {"label"}},
        {TextKey::StatusStats, {"units", "headings", "minutes"}},
        {TextKey::VersionInfo, {"version", "time"}},
        {TextKey::OpenFailed, {"path", "error"}},
        {TextKey::UnsavedMessage, {"title"}},
        {TextKey::SaveFailed, {"path", "error"}},
    };
    for (std::size_t key = 0; key < kTextKeyCount; ++key) {
        const auto found = templates.find(static_cast<TextKey>(key));
        const std::set<std::string> expected =
            found == templates.end() ? std::set<std::string>{} : found->second;
        for (const UiLanguage language : kLanguages) {
            EXPECT_EQ(placeholders_in(ui_text(static_cast<TextKey>(key), language)), expected)
                << "key " << key << " language " << static_cast<int>(language);
        }
    }
}

TEST(ReaderTextsTest, TextsAreExact) {
    struct Case {
        TextKey key;
        std::string_view english;
        std::string_view chinese;
    };
    const Case cases[] = {
        {TextKey::OpenFileTip, "Open File", "打开文件"},
        {TextKey::SidebarTip, "Collapse or expand sidebar (Ctrl+\\)", "折叠或展开侧栏 (Ctrl+\\)"},
        {TextKey::SearchPlaceholder, "Search document\u2026", "搜索文档\u2026"},
        {TextKey::ThemeTip, "Theme: {label} (click to switch)",
         "主题\uFF1A{label}\uFF08点击切换\uFF09"},
        {TextKey::LanguageTip, "Switch interface language (current: English)",
         "切换界面语言\uFF08当前\uFF1A中文\uFF09"},
        {TextKey::StatusStats,
         "UTF-8 \u00B7 {units} words \u00B7 {headings} headings \u00B7 about {minutes} min read",
         "UTF-8 \u00B7 {units} 字 \u00B7 {headings} 个标题 \u00B7 约 {minutes} 分钟读完"},
        {TextKey::AuthorLabel, "Author: ", "作者\uFF1A"},
        {TextKey::VersionInfo, "v{version} \u00B7 built {time}", "v{version} \u00B7 构建于 {time}"},
        {TextKey::OpenFailed, "Cannot open {path}: {error}", "无法打开 {path}\uFF1A{error}"},
        {TextKey::NotMarkdown, "Only Markdown files are supported (.md, .markdown)",
         "只支持 Markdown 文件\uFF08.md\u3001.markdown\uFF09"},
        {TextKey::MermaidFailed, "Failed to render the Mermaid diagram", "Mermaid 图渲染失败"},
        {TextKey::FormulaFailed, "Failed to render the formula", "公式渲染失败"},
        {TextKey::ViewerHint, "Wheel to zoom \u00B7 drag to pan \u00B7 double-click to reset",
         "滚轮缩放 \u00B7 拖拽平移 \u00B7 双击复位"},
        {TextKey::UnsavedMessage, "\"{title}\" has unsaved changes",
         "\u300C{title}\u300D有未保存的修改"},
        {TextKey::UnsavedDetail, "Your changes will be lost if you don't save them.",
         "不保存的话\uFF0C这些修改会丢失\u3002"},
        {TextKey::WelcomeReadOnly,
         "The built-in welcome document can't be edited. Open a Markdown file first.",
         "内置欢迎文档不能编辑\uFF0C请先打开一个 Markdown 文件"},
        {TextKey::InvalidUtf8ReadOnly,
         "This file isn't valid UTF-8, so it can't be edited without corrupting it.",
         "这个文件不是合法的 UTF-8\uFF0C为避免写坏内容\uFF0C不能编辑"},
        {TextKey::EditingHint, "Editing \u00B7 Ctrl+S to save \u00B7 Ctrl+E to read",
         "编辑中 \u00B7 Ctrl+S 保存 \u00B7 Ctrl+E 回到阅读"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui_text(c.key, UiLanguage::English), c.english);
        EXPECT_EQ(ui_text(c.key, UiLanguage::Chinese), c.chinese);
    }
}

TEST(FillPlaceholdersTest, ReplacesPairsInOrder) {
    struct Case {
        const char* name;
        std::string_view text;
        std::vector<Placeholder> pairs;
        std::string expected;
    };
    const Case cases[] = {
        {"no_pairs", "a {x} b", {}, "a {x} b"},
        {"twice", "{x}-{x}", {{"x", "1"}}, "1-1"},
        {"absent_placeholder", "plain", {{"x", "1"}}, "plain"},
        {"unpaired_stays", "{x} {y}", {{"x", "1"}}, "1 {y}"},
        {"later_pair_searches_value",
         "Cannot open {path}: {error}",
         {{"path", "C:/{error}.md"}, {"error", "E"}},
         "Cannot open C:/E.md: E"},
        {"earlier_pair_does_not",
         "Cannot open {path}: {error}",
         {{"path", "P"}, {"error", "bad {path}"}},
         "Cannot open P: bad {path}"},
        {"own_placeholder_once", "[{x}]", {{"x", "{x}{x}"}}, "[{x}{x}]"},
        {"no_escaping", "{{x}}", {{"x", "1"}}, "{1}"},
        {"empty_value", "a{x}b", {{"x", ""}}, "ab"},
        {"adjacent", "{x}{x}{x}", {{"x", "ab"}}, "ababab"},
        {"three_pairs",
         "{units} · {headings} · {minutes}",
         {{"units", "12"}, {"headings", "3"}, {"minutes", "1"}},
         "12 · 3 · 1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fill_placeholders(c.text, c.pairs), c.expected) << c.name;
    }
}

} // namespace
} // namespace orvane::reader
