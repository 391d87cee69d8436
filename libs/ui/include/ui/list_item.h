#pragma once

// Rows of a scrolling list (the outline): each row holds one line of text, cut with "…" when it
// does not fit, at its own left padding, with a selected look and a hover look. The list paints
// only the rows in view, so it stays cheap with many thousands of rows.

#include <QAbstractScrollArea>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ui {

struct ListItem {
    std::int64_t id = 0;
    QString text;
    float left_padding_px = 12.0F;
    bool selected = false;

    friend bool operator==(const ListItem&, const ListItem&) = default;
};

class ListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ListView(const QString& id = {}, QWidget* parent = nullptr);

    // Replacing the rows keeps the scroll position (clamped to the new content).
    void set_items(std::vector<ListItem> items);
    const std::vector<ListItem>& items() const { return items_; }
    // Marks exactly the row at `index` as selected (none when empty or out of range).
    void set_selected(std::optional<std::size_t> index);

    // Scrolls as little as needed so that the row is fully visible; a row taller than the view
    // is aligned at its top. A reveal asked for before the list has a size is kept and carried
    // out at its first layout. Out-of-range indices are ignored.
    void reveal(std::size_t index);

    void set_on_click(std::function<void(std::size_t index)> on_click);
    void set_vertical_padding_px(float top, float bottom);
    void set_text_size_rem(float size_rem);

    int row_height() const;
    // In viewport coordinates, at the current scroll position.
    QRect row_rect(std::size_t index) const;
    std::optional<std::size_t> row_at(QPoint viewport_point) const;
    std::optional<std::size_t> hovered_row() const { return hovered_; }

    QSize sizeHint() const override;

signals:
    void row_clicked(std::size_t index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    int content_height() const;
    void update_scroll_range();
    void set_hovered(std::optional<std::size_t> row);
    void apply_pending_reveal();

    std::vector<ListItem> items_;
    std::function<void(std::size_t)> on_click_;
    std::optional<std::size_t> hovered_;
    std::optional<std::size_t> pressed_;
    std::optional<std::size_t> pending_reveal_;
    int padding_top_ = 0;
    int padding_bottom_ = 0;
};

} // namespace ui
