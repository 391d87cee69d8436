#pragma once

// The status row at the bottom of a window: a left part and a right part, with 0.25 rem of
// padding at top and bottom and 0.5 rem at the sides, 0.5 rem between the parts, a 1 px top
// border in status_bar.border, the theme's background, and text of 0.75 rem in
// muted.foreground (children inherit the font and the palette's window text).

#include <QWidget>

class QHBoxLayout;

namespace ui {

class StatusBar : public QWidget {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);

    // The bar takes ownership; a part set before is deleted. The left part takes the free
    // width, so a long text there can be cut while the right part keeps its size.
    void set_left(QWidget* part);
    void set_right(QWidget* part);
    QWidget* left() const { return left_; }
    QWidget* right() const { return right_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh_palette();
    void replace_part(QWidget*& slot, QWidget* part, int index, int stretch);

    QHBoxLayout* layout_ = nullptr;
    QWidget* left_ = nullptr;
    QWidget* right_ = nullptr;
};

} // namespace ui
