#pragma once

// Small pieces every layered diagram layout uses.

#include "flowchart_model.h"
#include "geometry.h"
#include "label_text.h"
#include "layered_layout.h"

namespace mermaid {

LayeredGraph::Direction to_layered(FlowDirection direction);

// Grows `bounds` to take in `r`; the first rectangle taken in, while `empty`, becomes it.
void include(Rect& bounds, bool& empty, const Rect& r);

// Room kept round an edge label on every side, in the layout and behind its text.
constexpr double kEdgeLabelPadding = 2;
// The padded box of a label centred at `center`.
Rect edge_label_box(Point center, const LabelBlock& label);

} // namespace mermaid
