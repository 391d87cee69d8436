// Stands in for the XY chart renderer in fuzz builds whose clang cannot compile it.
#include "diagram_context.h"

namespace mermaid {

Result render_xychart(const DiagramContext&) {
    return Error{"XY charts are left out of this fuzz build"};
}

} // namespace mermaid
