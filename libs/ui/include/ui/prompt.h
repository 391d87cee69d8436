#pragma once

// A window-modal prompt with a message, a detail and ordered answer buttons, answered
// asynchronously.
//
// show_prompt() returns at once. When the user picks an answer, `on_answer` runs with its
// index on a later turn of the event loop; when the prompt ends another way (Escape, closing
// its window) it runs with no answer. It runs at most once, and never when the parent window
// is destroyed first: callers that outlive nothing hold weak handles anyway.

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;

namespace ui {

class Button;

enum class PromptLevel : std::uint8_t { Information, Warning, Critical };

struct PromptRequest {
    PromptLevel level = PromptLevel::Warning;
    QString message;
    QString detail;
    QStringList answers;
};

using PromptAnswer = std::function<void(std::optional<int> answer)>;

class Prompt : public QDialog {
    Q_OBJECT
public:
    Prompt(QWidget* window, PromptRequest request, PromptAnswer on_answer);
    ~Prompt() override;

    const PromptRequest& request() const { return request_; }
    // The answer buttons, in order; each is named "prompt-answer-<index>".
    Button* answer_button(int index) const;

    // Chooses answer `index` as a click on its button would; an index out of range is
    // ignored. For tests and keyboard handling.
    void answer(int index);

    // The most recently shown prompt that is still open, if any; for tests.
    static Prompt* current();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void refresh_palette();

    PromptRequest request_;
    PromptAnswer on_answer_;
    std::vector<Button*> buttons_;
    QLabel* message_ = nullptr;
    QLabel* detail_ = nullptr;
    std::optional<int> chosen_;
    bool delivered_ = false;
};

// Shows a prompt on `window` and returns it (owned by the window, deleted once it closed).
Prompt* show_prompt(QWidget* window, PromptRequest request, PromptAnswer on_answer);

} // namespace ui
