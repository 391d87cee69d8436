/*
 * Turns diagram text into a rendered result or an error. render wraps render_checked so that
 * standard exceptions come back as errors; render_checked limits the size, reads the preamble,
 * works out palette and layout options, and hands them in one context to the renderer chosen by
 * keyword. Keywords are compared exactly, case included, and the first match returns. Only when no
 * renderer matches does the table of known keywords choose between the two closing errors.
 */
#include <mermaid/mermaid.h>

#include "diagram_context.h"
#include "label_text.h"

#include <array>
#include <exception>

namespace mermaid {

namespace {

// Header keywords of diagram types that Mermaid knows and we do not draw yet.
constexpr std::array kKnownKeywords = {
    "classDiagram",
    "classDiagram-v2",
    "stateDiagram",
    "stateDiagram-v2",
    "erDiagram",
    "pie",
    "gantt",
    "mindmap",
    "journey",
    "timeline",
    "gitGraph",
    "quadrantChart",
    "requirementDiagram",
    "C4Context",
    "C4Container",
    "C4Component",
    "C4Dynamic",
    "C4Deployment",
    "sankey-beta",
    "sankey",
    "xychart-beta",
    "xychart",
    "block-beta",
    "block",
    "packet-beta",
    "packet",
    "kanban",
    "architecture-beta",
    "radar-beta",
    "treemap-beta",
    "treemap",
    "zenuml",
    "info",
};

// Works on its own copy of the options, so the caller's stay as they were. Values in the diagram's
// config take precedence over them.
LayoutOptions layout_from_config(LayoutOptions layout, const ConfigTree& config) {
    // Accepts 0 to 1000, both ends included. An absent value, one outside the range or a NaN,
    // which fails both comparisons, gives the fallback: 1500 leaves the spacing as it was.
    auto positive = [](std::optional<double> value, double fallback) {
        return value && *value >= 0 && *value <= 1000 ? *value : fallback;
    };
    layout.node_spacing = positive(config.number("flowchart.nodeSpacing"), layout.node_spacing);
    layout.rank_spacing = positive(config.number("flowchart.rankSpacing"), layout.rank_spacing);
    layout.diagram_padding =
        positive(config.number("flowchart.diagramPadding"), layout.diagram_padding);
    return layout;
}

Result render_checked(std::string_view text, const RenderOptions& options) {
    // Tested before anything reads the text, so the work further down has a bounded input; exactly
    // kMaxTextBytes still passes. The position 0, 0 is used for errors that have no one place in
    // the text.
    if (text.size() > kMaxTextBytes)
        return Error{"The diagram text is too long (" + std::to_string(text.size()) +
                         " bytes; at most " + std::to_string(kMaxTextBytes) + ")",
                     0, 0};
    // Has to be a named local: it then lives until the chosen renderer has returned, where a
    // temporary would end on this line.
    TextWidthScope widths; // labels repeat within a diagram
    Preamble preamble = read_preamble(text);
    if (preamble.keyword.empty())
        return Error{"No diagram type detected: the text is empty", 0, 0};
    // The theme comes first because the palette is made from it. Both also take the config from
    // the text, so a diagram can bring its own look.
    Theme theme = resolve_theme(options.theme, preamble.config);
    DiagramContext context{preamble, make_palette(theme, preamble.config),
                           layout_from_config(options.layout, preamble.config)};
    const std::string& keyword = preamble.keyword;
    // Different spellings may lead to one renderer. Each renderer gets the same context, whichever
    // keyword was matched.
    if (keyword == "flowchart" || keyword == "graph" || keyword == "flowchart-elk")
        return render_flowchart(context);
    if (keyword == "sequenceDiagram")
        return render_sequence(context);
    if (keyword == "classDiagram" || keyword == "classDiagram-v2")
        return render_class(context);
    if (keyword == "packet-beta" || keyword == "packet")
        return render_packet(context);
    if (keyword == "radar-beta")
        return render_radar(context);
    if (keyword == "quadrantChart")
        return render_quadrant(context);
    if (keyword == "xychart-beta" || keyword == "xychart")
        return render_xychart(context);
    if (keyword == "gitGraph")
        return render_gitgraph(context);
    if (keyword == "treemap-beta" || keyword == "treemap")
        return render_treemap(context);
    if (keyword == "sankey-beta" || keyword == "sankey")
        return render_sankey(context);
    if (keyword == "stateDiagram" || keyword == "stateDiagram-v2")
        return render_state(context);
    if (keyword == "erDiagram")
        return render_er(context);
    if (keyword == "pie")
        return render_pie(context);
    if (keyword == "gantt")
        return render_gantt(context);
    if (keyword == "mindmap")
        return render_mindmap(context);
    if (keyword == "journey")
        return render_journey(context);
    if (keyword == "timeline")
        return render_timeline(context);
    if (keyword == "requirementDiagram")
        return render_requirement(context);
    // The prefix only saves the comparisons for other keywords. The full name must still match, so
    // an unknown word such as "C4Foo" falls through to the errors at the end.
    if (keyword.starts_with("C4"))
        for (const char* c4 :
             {"C4Context", "C4Container", "C4Component", "C4Dynamic", "C4Deployment"})
            if (keyword == c4)
                return render_c4(context);
    if (keyword == "block-beta" || keyword == "block")
        return render_block(context);
    if (keyword == "kanban")
        return render_kanban(context);
    if (keyword == "architecture-beta")
        return render_architecture(context);
    if (keyword == "zenuml")
        return render_zenuml(context);
    // Must stay after the renderers: the table also lists keywords that are drawn above, and those
    // have returned by now. "info" is one that gets this far.
    for (const char* known : kKnownKeywords)
        if (keyword == known)
            return Error{"Diagram type \"" + keyword + "\" is not supported yet",
                         preamble.keyword_line, 1};
    // Quotes at most 40 bytes of the keyword, since the first word of arbitrary text can be very
    // long.
    return Error{"No diagram type detected for \"" + keyword.substr(0, 40) + "\" on line " +
                     std::to_string(preamble.keyword_line) +
                     ": expected a diagram keyword such as flowchart or sequenceDiagram",
                 preamble.keyword_line, 1};
}

} // namespace

Result render(std::string_view text, const RenderOptions& options) {
    // Nothing may escape to the caller; running out of memory on a hostile text is reported.
    try {
        return render_checked(text, options);
    } catch (const std::exception& e) {
        // std::bad_alloc is a std::exception too, so it ends here. Unwinding has by then released
        // what the renderer's locals held, which leaves memory for building the message.
        return Error{std::string("The diagram could not be rendered: ") + e.what(), 0, 0};
    }
}

} // namespace mermaid
