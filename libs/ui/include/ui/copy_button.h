#pragma once

// A small ghost button that puts exactly its value on the system clipboard and shows a check
// icon for a moment afterwards.

#include <ui/button.h>

#include <string>
#include <string_view>

class QTimer;

namespace ui {

// Puts `utf8` on the clipboard as plain text, unchanged (invalid UTF-8 sequences become
// U+FFFD, as the clipboard holds Unicode text).
void copy_text_to_clipboard(std::string_view utf8);

class CopyButton : public Button {
    Q_OBJECT
public:
    // How long the check icon stays after a copy.
    static constexpr int kFeedbackMs = 2000;

    explicit CopyButton(std::string value = {}, const QString& id = QStringLiteral("copy-code"),
                        QWidget* parent = nullptr);

    void set_value(std::string value);
    const std::string& value() const { return value_; }
    // True from a copy until the feedback time has passed.
    bool showing_feedback() const;

signals:
    void copied();

private:
    void copy();

    std::string value_;
    QTimer* feedback_ = nullptr;
};

} // namespace ui
