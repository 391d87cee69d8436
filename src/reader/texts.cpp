/*
 * Looks up interface texts by key and language and fills values into their placeholders. The two
 * tables run parallel to TextKey, whose numeric value is the index into either of them. A caller
 * typically takes a template from ui_text and passes it to fill_placeholders, which works on a
 * copy and leaves the table untouched.
 */
#include "reader/texts.h"

#include "reader/welcome_documents.h" // generated

namespace orvane::reader {

namespace {

// The position decides the key: ThemeTip is 10, so the eleventh string belongs to it. A string
// inserted or moved here needs the same change in TextKey and kEnglish. Too many strings fail to
// compile, but too few silently leave empty texts at the end.
constexpr std::string_view kChinese[kTextKeyCount] = {
    "打开文件",
    "折叠或展开侧栏 (Ctrl+\\)",
    "搜索 (Ctrl+F)",
    "搜索文档…",
    "无匹配",
    "上一个 (Shift+F3)",
    "下一个 (F3)",
    "关闭搜索栏",
    "缩小 (Ctrl+-)",
    "放大 (Ctrl+=)",
    "主题：{label}（点击切换）",
    "跟随系统",
    "浅色",
    "深色",
    "切换界面语言（当前：中文）",
    "大纲",
    "这篇文档没有标题。",
    "空文档",
    "UTF-8 · {units} 字 · {headings} 个标题 · 约 {minutes} 分钟读完",
    "作者：",
    "v{version} · 构建于 {time}",
    "欢迎使用 Velloq",
    "打开 Markdown 文件",
    "Markdown 文件 (*.md;*.markdown)",
    "所有文件 (*.*)",
    "无法打开 {path}：{error}",
    "只支持 Markdown 文件（.md、.markdown）",
    "文件超过 32 MB",
    "Mermaid 图渲染失败",
    "公式渲染失败",
    "缩小",
    "放大",
    "适应窗口",
    "关闭 (Esc)",
    "滚轮缩放 · 拖拽平移 · 双击复位",
    "编辑 (Ctrl+E)",
    "阅读 (Ctrl+E)",
    "保存 (Ctrl+S)",
    "「{title}」有未保存的修改",
    "不保存的话，这些修改会丢失。",
    "保存",
    "不保存",
    "取消",
    "内置欢迎文档不能编辑，请先打开一个 Markdown 文件",
    "这个文件不是合法的 UTF-8，为避免写坏内容，不能编辑",
    "无法保存 {path}：{error}",
    "编辑中 · Ctrl+S 保存 · Ctrl+E 回到阅读",
};

// Placeholder names must match those in kChinese, since callers fill both languages with the same
// pairs.
constexpr std::string_view kEnglish[kTextKeyCount] = {
    "Open File",
    "Collapse or expand sidebar (Ctrl+\\)",
    "Search (Ctrl+F)",
    "Search document…",
    "No matches",
    "Previous (Shift+F3)",
    "Next (F3)",
    "Close search bar",
    "Zoom out (Ctrl+-)",
    "Zoom in (Ctrl+=)",
    "Theme: {label} (click to switch)",
    "Follow system",
    "Light",
    "Dark",
    "Switch interface language (current: English)",
    "Outline",
    "This document has no headings.",
    "Empty document",
    "UTF-8 · {units} words · {headings} headings · about {minutes} min read",
    "Author: ",
    "v{version} · built {time}",
    "Welcome to Velloq",
    "Open a Markdown file",
    "Markdown files (*.md;*.markdown)",
    "All files (*.*)",
    "Cannot open {path}: {error}",
    "Only Markdown files are supported (.md, .markdown)",
    "File is larger than 32 MB",
    "Failed to render the Mermaid diagram",
    "Failed to render the formula",
    "Zoom out",
    "Zoom in",
    "Fit to window",
    "Close (Esc)",
    "Wheel to zoom · drag to pan · double-click to reset",
    "Edit (Ctrl+E)",
    "Read (Ctrl+E)",
    "Save (Ctrl+S)",
    "\"{title}\" has unsaved changes",
    "Your changes will be lost if you don't save them.",
    "Save",
    "Don't save",
    "Cancel",
    "The built-in welcome document can't be edited. Open a Markdown file first.",
    "This file isn't valid UTF-8, so it can't be edited without corrupting it.",
    "Cannot save {path}: {error}",
    "Editing · Ctrl+S to save · Ctrl+E to read",
};

} // namespace

const std::string_view* ui_texts(UiLanguage language) {
    return language == UiLanguage::Chinese ? kChinese : kEnglish;
}

std::string_view ui_text(TextKey key, UiLanguage language) {
    // There is no range check; the key must be one of the enumerators below kTextKeyCount.
    return ui_texts(language)[static_cast<std::size_t>(key)];
}

std::string_view welcome_text(UiLanguage language) {
    return language == UiLanguage::Chinese ? kWelcomeChinese : kWelcomeEnglish;
}

std::string fill_placeholders(std::string_view text, const std::vector<Placeholder>& pairs) {
    std::string result(text);
    // Each pair makes one pass over the result of the pass before. "Cannot open {path}: {error}"
    // with path "a.md" becomes "Cannot open a.md: {error}", and the error pair completes it. A
    // path that itself contained "{error}" would be filled in as well, so the order of pairs
    // matters.
    for (const auto& [name, value] : pairs) {
        std::string placeholder(1, '{');
        placeholder += name;
        placeholder += '}';
        std::string next;
        // Start of the part of result not yet copied to next. The search runs on result, not on
        // next, so a value that contains its own placeholder cannot loop.
        std::size_t from = 0;
        for (std::size_t at = result.find(placeholder); at != std::string::npos;
             at = result.find(placeholder, from)) {
            next.append(result, from, at - from);
            next += value;
            from = at + placeholder.size();
        }
        // Copies the rest after the last match, or the whole text if there was none.
        next.append(result, from, std::string::npos);
        result = std::move(next);
    }
    return result;
}

} // namespace orvane::reader
