/*
 * Maps flow directions onto the layered layout's own enum and does the small rectangle sums for
 * bounds and edge labels.
 */
#include "layout_support.h"

#include <algorithm>

namespace mermaid {

LayeredGraph::Direction to_layered(FlowDirection direction) {
    switch (direction) {
    case FlowDirection::TopDown:
        return LayeredGraph::Direction::TopDown;
    case FlowDirection::BottomUp:
        return LayeredGraph::Direction::BottomUp;
    case FlowDirection::LeftRight:
        return LayeredGraph::Direction::LeftRight;
    case FlowDirection::RightLeft:
        return LayeredGraph::Direction::RightLeft;
    }
    // Reached only by a value outside the four enumerators.
    return LayeredGraph::Direction::TopDown;
}

void include(Rect& bounds, bool& empty, const Rect& r) {
    if (empty) {
        bounds = r;
        empty = false;
        return;
    }
    // Works on edges, since widths can't be merged directly: x spans 0 to 10 and 5 to 20 join to x
    // 0, width 20 - 0 = 20.
    double x0 = std::min(bounds.x, r.x), y0 = std::min(bounds.y, r.y);
    double x1 = std::max(bounds.right(), r.right()), y1 = std::max(bounds.bottom(), r.bottom());
    bounds = {x0, y0, x1 - x0, y1 - y0};
}

Rect edge_label_box(Point center, const LabelBlock& label) {
    return {center.x - label.width / 2 - kEdgeLabelPadding,
            center.y - label.height / 2 - kEdgeLabelPadding, label.width + 2 * kEdgeLabelPadding,
            label.height + 2 * kEdgeLabelPadding};
}

} // namespace mermaid
