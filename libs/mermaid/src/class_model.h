#pragma once

#include "flowchart_model.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mermaid {

// One line of a class box, already in the form it is shown ("+getName() : String").
struct ClassMember {
    std::string text;
    bool is_static = false;   // shown underlined
    bool is_abstract = false; // shown in italics

    friend bool operator==(const ClassMember&, const ClassMember&) = default;
};

struct ClassBox {
    std::string id;
    std::string label;                    // the shown name, generics as <T>
    std::vector<std::string> annotations; // without the guillemets
    std::vector<ClassMember> attributes;
    std::vector<ClassMember> methods;
    std::vector<std::string> classes;
    StyleProps style;
    int namespace_index = -1;
};

// What a relation shows at one of its ends.
enum class RelationEnd : std::uint8_t {
    None,
    Inheritance, // hollow triangle: <| and |>
    Composition, // filled diamond: *
    Aggregation, // hollow diamond: o
    Arrow,       // open association or dependency arrow: < and >
    Lollipop,    // provided interface: ()
};

struct ClassRelation {
    std::string from; // the class written first
    std::string to;
    RelationEnd from_end = RelationEnd::None;
    RelationEnd to_end = RelationEnd::None;
    bool dashed = false; // ".." instead of "--"
    std::string label;
    std::string from_cardinality;
    std::string to_cardinality;
};

struct ClassNote {
    std::string text;
    std::optional<std::string> target; // "note for X"
};

struct ClassNamespace {
    std::string name;
    int parent = -1;
};

struct ClassDiagram {
    FlowDirection direction = FlowDirection::TopDown;
    std::vector<ClassBox> classes;
    std::map<std::string, std::size_t> class_index;
    std::vector<ClassRelation> relations;
    std::vector<ClassNote> notes;
    std::vector<ClassNamespace> namespaces;
    std::map<std::string, StyleProps> class_defs;
};

} // namespace mermaid
