#include "diagram_context.h"

namespace mermaid {

Result render_architecture(const DiagramContext& context) {
    return Error{"Diagram type \"" + context.preamble.keyword + "\" is not supported yet",
                 context.preamble.keyword_line, 1};
}

} // namespace mermaid
