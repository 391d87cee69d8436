/*
 * Answers every sequence diagram request with an error at the keyword's line.
 */
#include "diagram_context.h"

namespace mermaid {

Result render_sequence(const DiagramContext& context) {
    return Error{"Sequence diagrams are not drawn yet", context.preamble.keyword_line, 1};
}

} // namespace mermaid
