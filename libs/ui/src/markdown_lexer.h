#pragma once

// The editor's Markdown mode as a QScintilla container lexer: it styles the ranges the editor
// asks for, line by line, keeping the fence state in the editor's per-line state.

#include <ui/markdown_highlighter.h>

#include <Qsci/qscilexercustom.h>

#include <vector>

namespace ui {

class MarkdownLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    explicit MarkdownLexer(QObject* parent = nullptr);

    const char* language() const override { return "markdown"; }
    QString description(int style) const override;
    void styleText(int start, int end) override;

    // Colours and fonts of every style from the current theme.
    void apply_theme(const QFont& font);

private:
    std::vector<MarkdownStyle> line_styles_;
    std::vector<char> style_bytes_;
};

} // namespace ui
