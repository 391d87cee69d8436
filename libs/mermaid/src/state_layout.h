#pragma once

#include "geometry.h"
#include "label_text.h"
#include "state_model.h"

#include <mermaid/mermaid.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mermaid {

struct PlacedState {
    std::size_t index = 0; // into StateDiagram::states
    Rect box;
    LabelBlock label;              // the name, or the one description
    LabelBlock body;               // descriptions under a divider, when there are several
    std::optional<double> divider; // y of the line between name and descriptions
};

struct PlacedComposite {
    std::size_t index = 0;
    Rect box;
    LabelBlock title;
    Point title_center;
    double title_bottom = 0;
    std::vector<Rect> regions; // concurrent regions, drawn as dashed boxes; empty for one
};

struct PlacedTransition {
    std::optional<std::size_t> transition; // none for a note's link
    std::size_t note = 0;                  // the note, for a note's link
    CubicPath path;                        // ends at the arrowhead's notch
    Point tip;
    LabelBlock label;
    std::optional<Rect> label_box;
};

struct PlacedStateNote {
    std::size_t index = 0;
    Rect box;
    LabelBlock label;
};

struct StateLayout {
    std::vector<PlacedState> states; // every state that is not drawn as a cluster
    std::vector<PlacedComposite> composites;
    std::vector<PlacedTransition> transitions;
    std::vector<PlacedStateNote> notes;
    Rect bounds;
};

// Length of a transition's arrowhead from its tip to the notch the line meets.
inline constexpr double kStateArrowNotch = 5;

std::optional<StateLayout> layout_state_diagram(const StateDiagram& diagram,
                                                const LayoutOptions& options, double font_size);

std::string dump_state_layout(const StateDiagram& diagram, const StateLayout& layout);

struct Palette;
std::string write_state_svg(const StateDiagram& diagram, const StateLayout& layout,
                            const Palette& palette, const LayoutOptions& options,
                            const std::optional<std::string>& title);

} // namespace mermaid
