/*
 * Checks the entity-relationship parser from source text to model: relations written in symbols or
 * in words, entity attributes, aliases and styles, and the exact wording and position of errors.
 * Each test goes through the parse helper, which runs the preamble reader first and returns either
 * a diagram or an error. Relations are compared as one line of text, the other parts field by
 * field.
 */
#include "er_parser.h"
#include "source_preamble.h"

#include <gtest/gtest.h>

namespace mermaid {
namespace {

std::variant<ErDiagram, ParseError> parse(const std::string& statements) {
    std::string text = "erDiagram\n" + statements;
    Preamble p = read_preamble(text);
    return parse_er_diagram(p.body, p.keyword_offset);
}

const char* cardinality_name(ErCardinality c) {
    switch (c) {
    case ErCardinality::ZeroOrOne:
        return "0..1";
    case ErCardinality::ExactlyOne:
        return "1";
    case ErCardinality::ZeroOrMore:
        return "0..*";
    case ErCardinality::OneOrMore:
        return "1..*";
    }
    return "?";
}

struct RelationCase {
    const char* statement;
    const char* expected; // "A 1 -- 0..* B 'label'"
};

class ErRelations : public ::testing::TestWithParam<RelationCase> {};

TEST_P(ErRelations, ReadBothCardinalitiesTheLineAndTheLabel) {
    auto parsed = parse(GetParam().statement);
    ASSERT_TRUE(std::holds_alternative<ErDiagram>(parsed)) << std::get<ParseError>(parsed).what;
    const auto& d = std::get<ErDiagram>(parsed);
    ASSERT_EQ(d.relations.size(), 1u);
    const ErRelation& r = d.relations[0];
    // identifying decides the line shown, -- for true and .. for false, however the source spells
    // it: "optionally to" gives .. just as the dotted symbol does.
    std::string shown = r.from + " " + cardinality_name(r.from_cardinality) +
                        (r.identifying ? " -- " : " .. ") + cardinality_name(r.to_cardinality) +
                        " " + r.to + " '" + r.label + "'";
    EXPECT_EQ(shown, GetParam().expected);
}

// Symbols are mirrored by side: }o on the left and o{ on the right both read as 0..*. In words, 1
// and "only one" mean exactly one, while 1+ and many(1) mean one or more. The accDescr row expects
// a single relation, so operators inside the description block must not be parsed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErRelations,
    ::testing::Values(
        RelationCase{"CUSTOMER ||--o{ ORDER : places", "CUSTOMER 1 -- 0..* ORDER 'places'"},
        RelationCase{"A |o--o| B : x", "A 0..1 -- 0..1 B 'x'"},
        RelationCase{"A }o..|{ B : x", "A 0..* .. 1..* B 'x'"},
        RelationCase{"A }|--|| B : x", "A 1..* -- 1 B 'x'"},
        RelationCase{"LINE-ITEM ||--|| PRODUCT : \"refers to\"",
                     "LINE-ITEM 1 -- 1 PRODUCT 'refers to'"},
        RelationCase{"\"Named thing\" ||--|| B : x", "Named thing 1 -- 1 B 'x'"},
        RelationCase{"CAR 1 to zero or more NAMED-DRIVER : allows",
                     "CAR 1 -- 0..* NAMED-DRIVER 'allows'"},
        RelationCase{"A only one optionally to one or more B : x", "A 1 .. 1..* B 'x'"},
        RelationCase{"A zero or one to many(1) B : x", "A 0..1 -- 1..* B 'x'"},
        RelationCase{"A 1+ to 0+ B : x", "A 1..* -- 0..* B 'x'"},
        RelationCase{"accDescr {\nnot ||--|| a relation\n}\nA ||--|| B : x", "A 1 -- 1 B 'x'"}));

TEST(ErParser, ReadsAttributesAliasesAndStyles) {
    auto parsed = parse(R"(direction LR
CUSTOMER {
    string name "the full name"
    string id PK
    int address_id FK, UK "where to deliver"
    varchar(255) note
    string[] tags
}
p[Person] {
    int age
}
"Car"["The car"]
ORDER { int number PK }
classDef gold fill:#fd0
class p,ORDER gold
style CUSTOMER stroke:#f00
)");
    ASSERT_TRUE(std::holds_alternative<ErDiagram>(parsed)) << std::get<ParseError>(parsed).what;
    const auto& d = std::get<ErDiagram>(parsed);
    EXPECT_EQ(d.direction, FlowDirection::LeftRight);
    const ErEntity& customer = d.entities[d.entity_index.at("CUSTOMER")];
    ASSERT_EQ(customer.attributes.size(), 5u);
    // The extra parentheses keep the commas of the braced initializer from splitting the macro's
    // arguments. The fields are type, name, keys and comment; absent keys or an absent comment are
    // left empty.
    EXPECT_EQ(customer.attributes[0], (ErAttribute{"string", "name", {}, "the full name"}));
    EXPECT_EQ(customer.attributes[1], (ErAttribute{"string", "id", {"PK"}, ""}));
    EXPECT_EQ(customer.attributes[2],
              (ErAttribute{"int", "address_id", {"FK", "UK"}, "where to deliver"}));
    EXPECT_EQ(customer.attributes[3].type, "varchar(255)");
    EXPECT_EQ(customer.attributes[4].type, "string[]");
    EXPECT_TRUE(customer.style.stroke.has_value());
    // The bracketed text is only the alias; the entity is still found under p, and the class
    // statement names it that way too.
    EXPECT_EQ(d.entities[d.entity_index.at("p")].alias, "Person");
    EXPECT_EQ(d.entities[d.entity_index.at("p")].classes, std::vector<std::string>{"gold"});
    EXPECT_EQ(d.entities[d.entity_index.at("Car")].alias, "The car");
    EXPECT_EQ(d.entities[d.entity_index.at("ORDER")].attributes.size(), 1u);
}

struct ErrorCase {
    const char* statements;
    const char* what;
    int line;
    int column;
};

class ErErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErErrors, NameWhatWasExpectedAndWhere) {
    auto parsed = parse(GetParam().statements);
    ASSERT_TRUE(std::holds_alternative<ParseError>(parsed)) << GetParam().statements;
    const ParseError& error = std::get<ParseError>(parsed);
    EXPECT_EQ(error.what, GetParam().what);
    EXPECT_EQ(error.line, GetParam().line);
    EXPECT_EQ(error.column, GetParam().column);
}

// An operator is read in parts: in "A ||-o{ B : x" the || is accepted, so the error names the
// rest, -o{, at column 5. When the text ends early, the column is one past the last character: "A
// ||--o{ B" has ten, so column 11. That row also shows that a relation needs a label.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErErrors,
    ::testing::Values(
        ErrorCase{"A ||--o{ B", "unexpected end of line, expected ':' and the relationship's label",
                  2, 11},
        ErrorCase{"A ||-o{ B : x", "unexpected token '-o{', expected '--' or '..'", 2, 5},
        ErrorCase{"A ||--<< B : x",
                  "unexpected token '<<', expected a cardinality such as '||', 'o|', 'o{' or '|{'",
                  2, 7},
        ErrorCase{"A -> B : x",
                  "unexpected token '->', expected a relationship such as '||--o{' or an "
                  "entity's '{'",
                  2, 3},
        ErrorCase{"A {\nstring", "unexpected end of line, expected the attribute's name", 3, 7},
        ErrorCase{"A {\nstring name XK",
                  "unexpected token 'XK', expected a key (PK, FK or UK) or a "
                  "comment",
                  3, 13},
        ErrorCase{"A {\nint x", "expected '}' to close entity 'A'", 3, 6},
        ErrorCase{"A 1 to B : x", "unexpected token 'B', expected a cardinality", 2, 8}));

} // namespace
} // namespace mermaid
