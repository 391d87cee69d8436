#pragma once

// One line of text that never wraps: a text wider than the label is cut and ends in "…".
// Its colour is a theme colour, so it follows theme changes.

#include <ui/theme.h>

#include <QWidget>

#include <optional>

namespace ui {

class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    void set_text(const QString& text);
    QString text() const { return text_; }
    // The text as painted at the current width.
    QString shown_text() const;
    // Without a colour the label uses its palette's window text (inherited from its parent).
    void set_color(std::optional<ColorName> color);
    void set_text_size_rem(float size_rem);
    void set_alignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    std::optional<ColorName> color_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace ui
