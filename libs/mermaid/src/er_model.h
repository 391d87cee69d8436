#pragma once

#include "flowchart_model.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mermaid {

// How many of an entity take part in a relationship, at one end (crow's-foot notation).
enum class ErCardinality : std::uint8_t { ZeroOrOne, ExactlyOne, ZeroOrMore, OneOrMore };

struct ErAttribute {
    std::string type;
    std::string name;
    std::vector<std::string> keys; // PK, FK, UK in the order written
    std::string comment;

    friend bool operator==(const ErAttribute&, const ErAttribute&) = default;
};

struct ErEntity {
    std::string id;
    std::optional<std::string> alias; // shown instead of the id
    std::vector<ErAttribute> attributes;
    std::vector<std::string> classes;
    StyleProps style;
};

struct ErRelation {
    std::string from; // the entity written first
    std::string to;
    ErCardinality from_cardinality = ErCardinality::ExactlyOne;
    ErCardinality to_cardinality = ErCardinality::ExactlyOne;
    bool identifying = true; // "--" solid; ".." non-identifying, dashed
    std::string label;
};

struct ErDiagram {
    FlowDirection direction = FlowDirection::TopDown;
    std::vector<ErEntity> entities;
    std::map<std::string, std::size_t> entity_index;
    std::vector<ErRelation> relations;
    std::map<std::string, StyleProps> class_defs;
};

} // namespace mermaid
