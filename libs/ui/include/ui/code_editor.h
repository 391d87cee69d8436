#pragma once

// The multi-line code editor: monospace text with line numbers and an optional light Markdown
// syntax mode, built for documents up to tens of MiB (setting 32 MiB takes a fraction of a
// second; only the lines that are shown get styled).
//
// Text goes in and out as UTF-8. text_changed() reports edits by the user (typing, pasting,
// undo), once per event-loop turn in which they happened and after they took effect; setting
// the text from the program raises no such event and drops a report still due for edits it
// replaced.

#include <QWidget>

#include <cstdint>
#include <string>
#include <string_view>

class QsciScintilla;

namespace ui {

class MarkdownLexer;

enum class EditorSyntax : std::uint8_t { PlainText, Markdown };

class CodeEditor : public QWidget {
    Q_OBJECT
public:
    explicit CodeEditor(EditorSyntax syntax = EditorSyntax::Markdown, QWidget* parent = nullptr);
    ~CodeEditor() override;

    // Replaces the whole text, puts the caret at the start and forgets the undo history.
    void set_text(std::string_view utf8);
    std::string text() const;
    std::size_t text_size() const;

    void focus();
    bool has_focus() const;
    // Shows the caret at once and starts its blink cycle afresh.
    void restart_cursor_blink();

    void set_text_size_px(float size_px);

    // The widget that receives keyboard input; for tests.
    QWidget* input_widget() const;
    QsciScintilla* scintilla() const { return editor_; }

signals:
    void text_changed();

private:
    void apply_theme();
    void update_line_number_width();
    void note_change();

    QsciScintilla* editor_ = nullptr;
    MarkdownLexer* lexer_ = nullptr;
    float text_size_px_ = 14.0F;
    int line_number_digits_ = 0;
    bool setting_text_ = false;
    bool change_pending_ = false;
    std::uint64_t text_generation_ = 0;
};

} // namespace ui
