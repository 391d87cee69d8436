#pragma once

#include <QWidget>

#include <functional>

namespace ui {

// A text in the theme's link colour with the pointing-hand cursor, underlined while hovered;
// a click runs the handler.
class LinkLabel : public QWidget {
    Q_OBJECT
public:
    explicit LinkLabel(const QString& text = {}, QWidget* parent = nullptr);

    void set_text(const QString& text);
    QString text() const { return text_; }
    void set_on_click(std::function<void()> on_click) { on_click_ = std::move(on_click); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString text_;
    std::function<void()> on_click_;
};

} // namespace ui
