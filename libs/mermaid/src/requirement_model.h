#pragma once

#include "diagnostics.h"
#include "flowchart_model.h"
#include "geometry.h"
#include "label_text.h"

#include <mermaid/mermaid.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mermaid {

enum class RequirementKind : std::uint8_t {
    Requirement,
    Functional,
    Interface,
    Performance,
    Physical,
    DesignConstraint,
    Element,
};

// The stereotype shown over the name: "Requirement", "Functional Requirement", "Element"...
const char* requirement_kind_title(RequirementKind kind);

struct RequirementNode {
    RequirementKind kind = RequirementKind::Requirement;
    std::string name;
    // Requirements.
    std::string id, text, risk, verify_method; // risk and method as shown ("High", "Test")
    // Elements.
    std::string type, docref;
    std::vector<std::string> classes;
    StyleProps style;
};

enum class RequirementRelation : std::uint8_t {
    Contains,
    Copies,
    Derives,
    Satisfies,
    Verifies,
    Refines,
    Traces,
};

const char* relation_name(RequirementRelation relation);

struct RequirementLink {
    std::size_t from = 0; // the source end as written (`a - satisfies -> b`: a)
    std::size_t to = 0;
    RequirementRelation relation = RequirementRelation::Contains;
};

struct RequirementDiagram {
    FlowDirection direction = FlowDirection::TopDown;
    std::vector<RequirementNode> nodes;
    std::map<std::string, std::size_t, std::less<>> node_index;
    std::vector<RequirementLink> links;
    std::map<std::string, StyleProps> class_defs;
};

// Parses the statements after the "requirementDiagram" keyword at `offset` of `body`.
std::variant<RequirementDiagram, ParseError> parse_requirement_diagram(std::string_view body,
                                                                       std::size_t offset);

struct PlacedRequirement {
    std::size_t node = 0;
    Rect box;
    LabelBlock stereotype;          // "<<Requirement>>"
    LabelBlock name;                // bold
    std::vector<LabelBlock> fields; // "ID: 1", "Text: ...", left-aligned under the divider
    double stereotype_baseline = 0, name_baseline = 0; // of their first lines
    double name_extra = 0;                             // room for a name of several lines
    double divider = 0;                                // y of the line under the name
    double fields_top = 0;                             // baseline of the first field
    double field_step = 0;
};

struct PlacedRequirementLink {
    std::size_t link = 0;
    CubicPath path;                     // from the source outline to the target outline
    std::optional<Point> arrow_tip;     // at the target, for every relation but contains
    Point arrow_from;                   // the arrowhead points from here to its tip
    std::optional<Point> contains_mark; // centre of the circled cross next to the container
    Point contains_toward;              // the cross turns with the line toward this point
    LabelBlock label;                   // "<<satisfies>>"
    Rect label_box;
};

struct RequirementLayout {
    std::vector<PlacedRequirement> nodes;
    std::vector<PlacedRequirementLink> links;
    Rect bounds;
};

inline constexpr double kRequirementContainsRadius = 9;

std::optional<RequirementLayout> layout_requirement_diagram(const RequirementDiagram& diagram,
                                                            const LayoutOptions& options,
                                                            double font_size);
std::string dump_requirement_layout(const RequirementDiagram& diagram,
                                    const RequirementLayout& layout);

struct Palette;
std::string write_requirement_svg(const RequirementDiagram& diagram,
                                  const RequirementLayout& layout, const Palette& palette,
                                  const LayoutOptions& options,
                                  const std::optional<std::string>& title);

} // namespace mermaid
