#include "diagram_context.h"

namespace mermaid {

Result render_block(const DiagramContext& context) {
    return Error{"Diagram type \"" + context.preamble.keyword + "\" is not supported yet",
                 context.preamble.keyword_line, 1};
}

} // namespace mermaid
