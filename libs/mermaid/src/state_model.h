#pragma once

#include "flowchart_model.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mermaid {

enum class StateKind : std::uint8_t { Normal, Start, End, Choice, Fork, Join };

struct StateNode {
    std::string id;                        // as written; "[*]" pseudo-states get a scoped id
    std::optional<std::string> label;      // from state "Label" as id
    std::vector<std::string> descriptions; // from "id : text" lines
    StateKind kind = StateKind::Normal;
    int parent = -1; // the composite state this one sits in
    int region = 0;  // which concurrent region of the parent
    int regions = 1; // regions of this state, when it is composite
    bool composite = false;
    // A composite state's "direction" statements, one per concurrent region they stand in.
    std::vector<std::optional<FlowDirection>> directions;
    std::vector<std::string> classes;
    StyleProps style;
};

struct StateTransition {
    std::size_t from = 0; // indices into StateDiagram::states
    std::size_t to = 0;
    std::string label;
};

struct StateNote {
    std::string text;
    std::optional<std::size_t> target;
    bool left = false; // "left of" rather than "right of"
};

struct StateDiagram {
    FlowDirection direction = FlowDirection::TopDown;
    std::vector<StateNode> states;
    std::map<std::string, std::size_t> state_index;
    std::vector<StateTransition> transitions;
    std::vector<StateNote> notes;
    std::map<std::string, StyleProps> class_defs;
};

} // namespace mermaid
