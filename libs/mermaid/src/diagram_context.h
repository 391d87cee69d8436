/*
 * Declares the common interface of the diagram renderers: each takes one DiagramContext and
 * returns a Result. As the signatures are identical, a caller can choose a renderer by diagram
 * type and treat them alike. The context is passed as const, so a renderer reads the shared
 * settings without changing them.
 */
#pragma once

#include "source_preamble.h"
#include "theme_palette.h"

#include <mermaid/mermaid.h>

namespace mermaid {

// Everything a diagram type's renderer gets: the preamble (body text, configuration, title),
// the palette and the layout options with the text's own settings applied.
struct DiagramContext {
    // Held by reference while the palette and layout are the context's own copies, so the Preamble
    // must outlive the context. The reference member also means a context cannot be assigned to.
    const Preamble& preamble;
    Palette palette;
    LayoutOptions layout;
};

Result render_flowchart(const DiagramContext& context);
Result render_sequence(const DiagramContext& context);
Result render_class(const DiagramContext& context);
Result render_pie(const DiagramContext& context);
Result render_gantt(const DiagramContext& context);
Result render_mindmap(const DiagramContext& context);
Result render_journey(const DiagramContext& context);
Result render_timeline(const DiagramContext& context);
Result render_packet(const DiagramContext& context);
Result render_radar(const DiagramContext& context);
Result render_quadrant(const DiagramContext& context);
Result render_xychart(const DiagramContext& context);
Result render_treemap(const DiagramContext& context);
Result render_sankey(const DiagramContext& context);
Result render_gitgraph(const DiagramContext& context);
Result render_state(const DiagramContext& context);
Result render_requirement(const DiagramContext& context);
Result render_c4(const DiagramContext& context);
Result render_block(const DiagramContext& context);
Result render_kanban(const DiagramContext& context);
Result render_architecture(const DiagramContext& context);
Result render_zenuml(const DiagramContext& context);
Result render_er(const DiagramContext& context);

} // namespace mermaid
