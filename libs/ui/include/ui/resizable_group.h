#pragma once

// Panels side by side, left to right, with a drag handle on each boundary between two shown
// panels.
//
// A panel with a width keeps it (clamped to its range) when the group is resized if it is
// fixed, and scales with the group otherwise; panels without a width share what is left
// equally. Dragging a handle changes the width of the sized panel next to it (the left one
// when both are sized); the dragged width lasts as long as the group, also while the panel is
// hidden.

#include <QWidget>

#include <limits>
#include <optional>
#include <vector>

namespace ui {

struct PanelOptions {
    std::optional<float> initial_width_px;
    float min_width_px = 0.0F;
    float max_width_px = std::numeric_limits<float>::infinity();
    // The panel neither grows nor shrinks when the group is resized.
    bool fixed = false;
    bool shown = true;
};

class ResizableGroup : public QWidget {
    Q_OBJECT
public:
    explicit ResizableGroup(const QString& id = {}, QWidget* parent = nullptr);

    // Adds a panel at the right end; the group takes ownership of `content`. Returns its index.
    int add_panel(QWidget* content, PanelOptions options = {});
    int panel_count() const { return static_cast<int>(panels_.size()); }
    QWidget* panel(int index) const;

    void set_panel_shown(int index, bool shown);
    bool panel_shown(int index) const;
    // The current width in logical px (0 while hidden).
    int panel_width(int index) const;
    // Sets a sized panel's width, clamped to its range and to the room the group has.
    void set_panel_width(int index, float width_px);

    // The drag handle after panel `index`, or null when that boundary has none right now.
    QWidget* handle_after(int index) const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

signals:
    void panel_resized(int index, int width_px);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class ResizeHandle;

    struct Panel {
        QWidget* content = nullptr;
        PanelOptions options;
        // Wanted width of a sized panel; unused for a flexible one.
        float width_px = 0.0F;
        QWidget* handle = nullptr;
    };

    bool is_sized(const Panel& panel) const { return panel.options.initial_width_px.has_value(); }
    float clamp_width(const Panel& panel, float width_px) const;
    void relayout();
    // Moves the boundary after panel `index` by `delta_px`.
    void drag_boundary(int index, float start_width_px, float delta_px);
    int resize_target(int boundary) const;

    std::vector<Panel> panels_;
    int last_width_ = -1;
};

} // namespace ui
