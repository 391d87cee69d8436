#pragma once

// Small pieces every layered diagram layout uses.

#include "flowchart_model.h"
#include "geometry.h"
#include "layered_layout.h"

namespace mermaid {

LayeredGraph::Direction to_layered(FlowDirection direction);

// Grows `bounds` to take in `r`; the first rectangle taken in, while `empty`, becomes it.
void include(Rect& bounds, bool& empty, const Rect& r);

} // namespace mermaid
