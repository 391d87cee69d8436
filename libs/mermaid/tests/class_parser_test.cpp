/*
 * Runs short class diagram sources through the preamble reader and the class parser, then checks
 * the model or the error that comes back. The parse helper joins the two steps for whole diagrams,
 * while member and generics conversion are called directly. Relations are flattened into one line
 * of text, so a table row can state a whole expected relation. Error rows fix the exact message
 * and position, so rewording a message in the parser breaks them.
 */
#include "class_parser.h"
#include "source_preamble.h"

#include <gtest/gtest.h>

namespace mermaid {
namespace {

std::variant<ClassDiagram, ParseError> parse(const std::string& statements) {
    std::string text = "classDiagram\n" + statements;
    Preamble p = read_preamble(text);
    return parse_class_diagram(p.body, p.keyword_offset);
}

const char* end_name(RelationEnd end) {
    switch (end) {
    case RelationEnd::None:
        return "";
    case RelationEnd::Inheritance:
        return "triangle";
    case RelationEnd::Composition:
        return "diamond";
    case RelationEnd::Aggregation:
        return "hollow-diamond";
    case RelationEnd::Arrow:
        return "arrow";
    case RelationEnd::Lollipop:
        return "lollipop";
    }
    return "?";
}

// "A[triangle]-solid-[]B '1'/'*' label"
std::string summary(const ClassRelation& r) {
    std::string out = r.from + "[" + end_name(r.from_end) + "]-" + (r.dashed ? "dashed" : "solid") +
                      "-[" + end_name(r.to_end) + "]" + r.to;
    // One cardinality is enough to print both, so a relation with only the first would read
    // '1'/''.
    if (!r.from_cardinality.empty() || !r.to_cardinality.empty())
        out += " '" + r.from_cardinality + "'/'" + r.to_cardinality + "'";
    if (!r.label.empty())
        out += " " + r.label;
    return out;
}

struct RelationCase {
    const char* statement;
    const char* expected;
};

class ClassRelations : public ::testing::TestWithParam<RelationCase> {};

TEST_P(ClassRelations, ReadEndsLineCardinalitiesAndLabel) {
    auto parsed = parse(std::string(GetParam().statement) + "\n");
    // ASSERT rather than EXPECT, since std::get on the wrong alternative throws. The streamed
    // message is evaluated only when the check fails, and then the variant does hold a ParseError.
    ASSERT_TRUE(std::holds_alternative<ClassDiagram>(parsed)) << std::get<ParseError>(parsed).what;
    const auto& diagram = std::get<ClassDiagram>(parsed);
    ASSERT_EQ(diagram.relations.size(), 1u);
    EXPECT_EQ(summary(diagram.relations[0]), GetParam().expected);
}

// Ends are given in source order, so "A <-- B" keeps A first and puts the arrow on its side. Other
// rows cover operators without spaces around them, dots inside a quoted cardinality that must not
// read as a dashed line, and a generic suffix that is not part of the name: List~T~ is stored as
// List.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassRelations,
    ::testing::Values(RelationCase{"Animal <|-- Duck", "Animal[triangle]-solid-[]Duck"},
                      RelationCase{"Duck --|> Animal", "Duck[]-solid-[triangle]Animal"},
                      RelationCase{"Car *-- Wheel : has", "Car[diamond]-solid-[]Wheel has"},
                      RelationCase{"Pond o-- Duck", "Pond[hollow-diamond]-solid-[]Duck"},
                      RelationCase{"A --> B", "A[]-solid-[arrow]B"},
                      RelationCase{"A <-- B", "A[arrow]-solid-[]B"},
                      RelationCase{"A ..> B", "A[]-dashed-[arrow]B"},
                      RelationCase{"A ..|> B", "A[]-dashed-[triangle]B"},
                      RelationCase{"A -- B", "A[]-solid-[]B"},
                      RelationCase{"A .. B", "A[]-dashed-[]B"},
                      RelationCase{"A ()-- B", "A[lollipop]-solid-[]B"},
                      RelationCase{"A --() B", "A[]-solid-[lollipop]B"},
                      RelationCase{"A <|--|> B", "A[triangle]-solid-[triangle]B"},
                      RelationCase{"A *--o B", "A[diamond]-solid-[hollow-diamond]B"},
                      // An "o" that starts a class name is not an aggregation end.
                      RelationCase{"A --order", "A[]-solid-[]order"},
                      RelationCase{"Customer \"1\" --> \"*\" Ticket : buys",
                                   "Customer[]-solid-[arrow]Ticket '1'/'*' buys"},
                      RelationCase{"Order \"1\"--\"0..n\" Item", "Order[]-solid-[]Item '1'/'0..n'"},
                      RelationCase{"A<|--B:\"quoted label\"", "A[triangle]-solid-[]B quoted label"},
                      RelationCase{"`Odd Name` --> B", "Odd Name[]-solid-[arrow]B"},
                      RelationCase{"List~T~ <|-- ArrayList", "List[triangle]-solid-[]ArrayList"}));

struct MemberCase {
    const char* text;
    const char* shown;
    bool method;
    bool is_static;
    bool is_abstract;
};

class ClassMembers : public ::testing::TestWithParam<MemberCase> {};

TEST_P(ClassMembers, ShowAsMermaidShowsThem) {
    bool method = false;
    ClassMember member = parse_class_member(GetParam().text, method);
    EXPECT_EQ(member.text, GetParam().shown);
    EXPECT_EQ(method, GetParam().method);
    EXPECT_EQ(member.is_static, GetParam().is_static);
    EXPECT_EQ(member.is_abstract, GetParam().is_abstract);
}

// $ marks a static member and * an abstract one, and both are dropped from the shown text. The
// mark may stand before the return type, as in "+area()$ double", or after it, as in "+draw()
// void*". A return type gets " : " in front, and a leading ~ stays as it is instead of opening a
// generic.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassMembers,
    ::testing::Values(MemberCase{"+String name", "+String name", false, false, false},
                      MemberCase{"-int count$", "-int count", false, true, false},
                      MemberCase{"#List~int~ ids", "#List<int> ids", false, false, false},
                      MemberCase{"~size()", "~size()", true, false, false},
                      MemberCase{"+getName() String", "+getName() : String", true, false, false},
                      MemberCase{"+area()$ double", "+area() : double", true, true, false},
                      MemberCase{"+draw()*", "+draw()", true, false, true},
                      MemberCase{"+draw() void*", "+draw() : void", true, false, true},
                      MemberCase{"+sum(List~int~ xs) Map~K, V~", "+sum(List<int> xs) : Map<K, V>",
                                 true, false, false}));

TEST(ClassGenerics, NestedAndUnbalancedTildes) {
    // The first two tildes open and the last two close, so pairing them strictly left to right
    // would give the wrong nesting.
    EXPECT_EQ(class_generics("List~List~int~~"), "List<List<int>>");
    EXPECT_EQ(class_generics("Map~K, V~"), "Map<K, V>");
    EXPECT_EQ(class_generics("~T~"), "<T>");
    EXPECT_EQ(class_generics("a~"), "a~"); // nothing to close
}

TEST(ClassParser, ReadsBlocksAnnotationsNamespacesNotesAndStyles) {
    auto parsed = parse(R"(direction RL
class Shape~T~["Any shape"]:::base {
    <<interface>>
    +int sides
    +area() double
}
<<abstract>> Animal
Animal : +int age
Animal : +mate()
namespace Zoo {
    class Cage
    namespace Inner {
        class Keeper
    }
}
note "floating"
note for Cage "holds\nanimals"
classDef base fill:#f96,stroke:#333
cssClass "Animal,Cage" base
style Keeper fill:#0f0
click Animal href "https://example.com"
)");
    ASSERT_TRUE(std::holds_alternative<ClassDiagram>(parsed)) << std::get<ParseError>(parsed).what;
    const auto& d = std::get<ClassDiagram>(parsed);
    EXPECT_EQ(d.direction, FlowDirection::RightLeft);
    // class_index maps a class id to its position in classes, and at() throws for a missing id,
    // which fails the test. The id is plain Shape, without ~T~ or the bracketed label.
    const ClassBox& shape = d.classes[d.class_index.at("Shape")];
    EXPECT_EQ(shape.label, "Any shape");
    EXPECT_EQ(shape.annotations, std::vector<std::string>{"interface"});
    EXPECT_EQ(shape.attributes.size(), 1u);
    ASSERT_EQ(shape.methods.size(), 1u);
    EXPECT_EQ(shape.methods[0].text, "+area() : double");
    EXPECT_EQ(shape.classes, std::vector<std::string>{"base"});
    // Animal has no class statement of its own: the annotation line and the two colon lines are
    // enough to create and fill it, and cssClass attaches base.
    const ClassBox& animal = d.classes[d.class_index.at("Animal")];
    EXPECT_EQ(animal.annotations, std::vector<std::string>{"abstract"});
    EXPECT_EQ(animal.attributes.size(), 1u);
    EXPECT_EQ(animal.methods.size(), 1u);
    EXPECT_EQ(animal.classes, std::vector<std::string>{"base"});
    ASSERT_EQ(d.namespaces.size(), 2u);
    // Namespaces are stored in the order they open, Zoo at 0 and Inner at 1, and are referred to
    // by index, so Inner's parent is 0 and Keeper belongs to 1.
    EXPECT_EQ(d.namespaces[1].parent, 0);
    EXPECT_EQ(d.classes[d.class_index.at("Cage")].namespace_index, 0);
    EXPECT_EQ(d.classes[d.class_index.at("Keeper")].namespace_index, 1);
    EXPECT_TRUE(d.classes[d.class_index.at("Keeper")].style.fill.has_value());
    ASSERT_EQ(d.notes.size(), 2u);
    EXPECT_FALSE(d.notes[0].target);
    EXPECT_EQ(d.notes[1].target, "Cage");
    // The raw string above holds a backslash and an n here, so a real line break shows that the
    // parser translated the escape.
    EXPECT_EQ(d.notes[1].text, "holds\nanimals");
    EXPECT_TRUE(d.class_defs.at("base").fill.has_value());
}

struct ErrorCase {
    const char* statements;
    const char* what;
    int line;
    int column;
};

class ClassErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ClassErrors, NameWhatWasExpectedAndWhere) {
    auto parsed = parse(GetParam().statements);
    ASSERT_TRUE(std::holds_alternative<ParseError>(parsed)) << GetParam().statements;
    const ParseError& error = std::get<ParseError>(parsed);
    EXPECT_EQ(error.what, GetParam().what);
    EXPECT_EQ(error.line, GetParam().line);
    EXPECT_EQ(error.column, GetParam().column);
}

// A column marks the start of the unexpected token, or one past the last character when the text
// ends too early: "A -->" has five characters, so column 6. An unclosed block is likewise reported
// at the end of the text, not at its opening brace.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassErrors,
    ::testing::Values(
        ErrorCase{"A <|-- B\nA ==> B",
                  "unexpected token '==>', expected a relation such as "
                  "'<|--' or ':'",
                  3, 3},
        ErrorCase{"class A {\n+x", "expected '}' to close class 'A'", 3, 3},
        ErrorCase{"namespace N {\nclass A", "expected '}' to close namespace 'N'", 3, 8},
        ErrorCase{"}", "unexpected token '}', expected a statement", 2, 1},
        ErrorCase{"A -->", "unexpected end of line, expected a class name", 2, 6},
        ErrorCase{"A --> B extra", "unexpected token 'extra', expected ':' or a new line", 2, 9},
        ErrorCase{"note for A", "unexpected end of line, expected the note text in double quotes",
                  2, 11},
        ErrorCase{"direction up",
                  "unexpected token 'up', expected a direction (TB, TD, BT, LR or "
                  "RL)",
                  2, 11},
        ErrorCase{"class A B", "unexpected token 'B', expected '{' or a new line", 2, 9}));

TEST(ClassParser, RefusesMoreClassesThanTheLimit) {
    std::string text;
    // The <= makes kMaxNodes + 1 classes, one over the limit, each with a name of its own so that
    // it counts as a new class.
    for (std::size_t i = 0; i <= kMaxNodes; ++i)
        text += "class C" + std::to_string(i) + "\n";
    auto parsed = parse(text);
    ASSERT_TRUE(std::holds_alternative<ParseError>(parsed));
    EXPECT_NE(std::get<ParseError>(parsed).what.find(std::to_string(kMaxNodes)), std::string::npos);
}

} // namespace
} // namespace mermaid
