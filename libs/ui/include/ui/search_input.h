#pragma once

// A single-line text input with a placeholder, an optional prefix icon and a clear button,
// drawn from the current theme.

#include <ui/icons.h>

#include <QWidget>

#include <cstdint>
#include <optional>

class QLineEdit;

namespace ui {

class Button;

// Heights: Default 2.25 rem, Small 2 rem.
enum class InputSize : std::uint8_t { Default, Small };

class SearchInput : public QWidget {
    Q_OBJECT
public:
    explicit SearchInput(QWidget* parent = nullptr);

    QString text() const;
    // Replaces the text; emits text_changed when it differs, like typing would.
    void set_text(const QString& text);
    void set_placeholder(const QString& placeholder);
    QString placeholder() const;
    void set_prefix_icon(std::optional<IconName> icon);
    // The clear button shows while the input holds text; a click empties the input.
    void set_clear_button(bool enabled);
    void set_size(InputSize size);

    // Gives the input the keyboard focus; the caret goes to the end of the text.
    void focus();
    bool has_focus() const;

    QLineEdit* line_edit() const { return edit_; }
    Button* clear_button() const { return clear_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void text_changed(const QString& text);
    // Enter or Return; `shift` is set when Shift was held. Ctrl+Enter reports shift = false.
    void enter_pressed(bool shift);
    void focus_changed(bool focused);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    float height_px() const;
    void refresh_palette();
    void relayout();

    QLineEdit* edit_ = nullptr;
    Button* clear_ = nullptr;
    std::optional<IconName> prefix_icon_;
    bool clear_enabled_ = false;
    InputSize size_ = InputSize::Default;
};

} // namespace ui
