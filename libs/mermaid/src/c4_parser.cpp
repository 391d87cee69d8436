/*
 * Turns the text of a C4 diagram into a C4Diagram, or into the position and wording of the first
 * error. The text is read line by line, one statement to a line; the arguments are split and the
 * macro name picks the handler that adds a boundary, an element, a relation or a setting. Open
 * boundaries form a stack that gives each new element or boundary its parent. Relations and style
 * updates are merely collected at first and resolved after the last line, when the aliases are
 * known.
 */
#include "c4_model.h"

#include "source_preamble.h"
#include "text_scan.h"

#include <array>
#include <cctype>
#include <cstdlib>

namespace mermaid {

namespace {

struct Argument {
    std::string name; // "bgColor" for $bgColor="..."; empty for a positional one
    std::string value;
    // A view of the raw argument in the diagram text, whereas value owns the decoded text. It is
    // needed because fail() takes the error position from a view's address.
    std::string_view source;
};

struct ElementMacro {
    const char* name;
    C4Kind kind;
    C4Form form;
    bool external;
};

// Every element macro; the _Ext forms are derived below.
constexpr std::array kElementMacros = {
    ElementMacro{"Person", C4Kind::Person, C4Form::Box, false},
    ElementMacro{"System", C4Kind::System, C4Form::Box, false},
    ElementMacro{"SystemDb", C4Kind::System, C4Form::Database, false},
    ElementMacro{"SystemQueue", C4Kind::System, C4Form::Queue, false},
    ElementMacro{"Container", C4Kind::Container, C4Form::Box, false},
    ElementMacro{"ContainerDb", C4Kind::Container, C4Form::Database, false},
    ElementMacro{"ContainerQueue", C4Kind::Container, C4Form::Queue, false},
    ElementMacro{"Component", C4Kind::Component, C4Form::Box, false},
    ElementMacro{"ComponentDb", C4Kind::Component, C4Form::Database, false},
    ElementMacro{"ComponentQueue", C4Kind::Component, C4Form::Queue, false},
};

struct BoundaryMacro {
    const char* name;
    const char* type; // nullptr: the type is an argument
    // Counted from 0 among the positional arguments. boundary() also takes the value 2 as the mark
    // of a deployment node, with Boundary itself excepted, so the fixed types must keep another
    // value here.
    std::size_t type_argument;
};
constexpr std::array kBoundaryMacros = {
    BoundaryMacro{"Boundary", nullptr, 2},
    BoundaryMacro{"Enterprise_Boundary", "ENTERPRISE", 0},
    BoundaryMacro{"System_Boundary", "SYSTEM", 0},
    BoundaryMacro{"Container_Boundary", "CONTAINER", 0},
    BoundaryMacro{"Deployment_Node", nullptr, 2},
    BoundaryMacro{"Node", nullptr, 2},
    BoundaryMacro{"Node_L", nullptr, 2},
    BoundaryMacro{"Node_R", nullptr, 2},
};

// Names with a direction, such as Rel_Up, are handled like Rel: relation() singles out just BiRel,
// Rel_Back and RelIndex.
constexpr std::array kRelationMacros = {
    "Rel",      "BiRel", "Rel_Back", "Rel_U", "Rel_Up",    "Rel_D",
    "Rel_Down", "Rel_L", "Rel_Left", "Rel_R", "Rel_Right", "RelIndex",
};

class C4Parser {
public:
    C4Parser(std::string_view body, std::size_t offset)
        : m_text(body)
        , m_pos(offset) {}

    // Takes the keyword up to the first space, rejects anything else on that line, then reads
    // statements until the text ends or an error is set. The diagram is moved out at the end, so a
    // parser serves for one run.
    std::variant<C4Diagram, ParseError> run() {
        std::size_t end = line_end(m_pos);
        std::string_view header = m_text.substr(m_pos, end - m_pos);
        std::size_t word = 0;
        while (word < header.size() && !std::isspace(static_cast<unsigned char>(header[word])))
            ++word;
        m_diagram.keyword = std::string(header.substr(0, word));
        if (auto rest = trim(header.substr(word)); !rest.empty())
            return fail(rest, unexpected(rest) + ", expected a new line");
        m_pos = end;
        while (!m_error && m_pos < m_text.size()) {
            // m_pos stands on the line break that ended the previous line, so one step reaches the
            // next line. After the last line m_pos equals the size and the loop stops.
            ++m_pos;
            end = line_end(m_pos);
            std::string_view line = trim(m_text.substr(m_pos, end - m_pos));
            m_pos = end;
            if (!line.empty())
                statement(line);
        }
        // The view passed is empty but still points into the text, which places the error at its
        // end. The innermost open boundary is the one named.
        if (!m_error && !m_open.empty())
            fail(m_text.substr(m_text.size()),
                 "expected '}' to close '" + m_diagram.boundaries[m_open.back()].alias + "'");
        if (!m_error)
            resolve_relations();
        if (m_error)
            return *m_error;
        return std::move(m_diagram);
    }

private:
    struct PendingRelation {
        C4Relation relation;
        std::string from, to;
        std::string_view source;
    };
    struct PendingStyle {
        std::string from, to;
        std::vector<Argument> args;
        std::string_view source;
    };

    std::size_t line_end(std::size_t from) const {
        std::size_t end = m_text.find('\n', from);
        return end == std::string_view::npos ? m_text.size() : end;
    }

    // Keeps the first error; later calls return it unchanged. The argument at must be a view into
    // m_text, even if empty, because the position is the distance between the two data pointers.
    // Parsing does not stop by itself, so callers have to return.
    ParseError fail(std::string_view at, std::string what) {
        if (!m_error) {
            auto [line, column] = line_and_column(m_text, std::size_t(at.data() - m_text.data()));
            m_error = ParseError{std::move(what), line, column};
        }
        return *m_error;
    }

    // The arguments between the parentheses: quoted or bare, $name="value" for named ones.
    std::optional<std::vector<Argument>> arguments(std::string_view inside) {
        std::vector<Argument> out;
        std::size_t i = 0;
        // Each round reads one argument and the comma behind it. An empty place between commas
        // still counts, so in "a, , b" the b is positional argument 2, while a comma at the very
        // end adds nothing. A quote is recognised at the start of a value, where it protects the
        // commas inside.
        while (true) {
            while (i < inside.size() && std::isspace(static_cast<unsigned char>(inside[i])))
                ++i;
            if (i >= inside.size())
                break;
            Argument arg;
            std::size_t start = i;
            if (inside[i] == '$') {
                std::size_t eq = inside.find('=', i);
                if (eq == std::string_view::npos) {
                    fail(inside.substr(i), unexpected(inside.substr(i)) + ", expected '='");
                    return std::nullopt;
                }
                arg.name = std::string(trim(inside.substr(i + 1, eq - i - 1)));
                i = eq + 1;
                while (i < inside.size() && std::isspace(static_cast<unsigned char>(inside[i])))
                    ++i;
            }
            if (i < inside.size() && inside[i] == '"') {
                // A quoted value ends at the next quote, with no escape for one inside. Entities
                // are decoded after the value has been cut out, so a decoded character cannot end
                // it.
                std::size_t close = inside.find('"', i + 1);
                if (close == std::string_view::npos) {
                    fail(inside.substr(i), "expected a closing '\"'");
                    return std::nullopt;
                }
                arg.value = decode_entities(inside.substr(i + 1, close - i - 1));
                i = close + 1;
                while (i < inside.size() && std::isspace(static_cast<unsigned char>(inside[i])))
                    ++i;
                if (i < inside.size() && inside[i] != ',') {
                    fail(inside.substr(i),
                         unexpected(inside.substr(i, 1)) + ", expected ',' or ')'");
                    return std::nullopt;
                }
            } else {
                std::size_t comma = inside.find(',', i);
                arg.value = decode_entities(trim(inside.substr(i, comma - i)));
                i = comma == std::string_view::npos ? inside.size() : comma;
            }
            arg.source = inside.substr(start, i - start);
            if (arg.value.size() > kMaxLabelBytes) {
                fail(arg.source,
                     "the text is too long (at most " + std::to_string(kMaxLabelBytes) + " bytes)");
                return std::nullopt;
            }
            out.push_back(std::move(arg));
            if (i < inside.size())
                ++i; // the comma
        }
        return out;
    }

    // seen advances for positional arguments alone, because the name is tested first, so a named
    // one in between does not shift the others. A missing argument gives an empty string, just
    // like an empty one.
    static std::string positional(const std::vector<Argument>& args, std::size_t index) {
        std::size_t seen = 0;
        for (const Argument& arg : args)
            if (arg.name.empty() && seen++ == index)
                return arg.value;
        return {};
    }

    static const Argument* named(const std::vector<Argument>& args, std::string_view name) {
        for (const Argument& arg : args)
            if (arg.name == name)
                return &arg;
        return nullptr;
    }

    static std::size_t positional_count(const std::vector<Argument>& args) {
        std::size_t n = 0;
        for (const Argument& arg : args)
            n += arg.name.empty();
        return n;
    }

    // Handles one trimmed, non-empty line. The order matters: lines without parentheses are dealt
    // with first, and boundaries are tried before the check that rejects a '{', as they alone may
    // open a block.
    void statement(std::string_view line) {
        if (line == "}") {
            if (m_open.empty())
                return void(fail(line, unexpected(line) + ", expected a statement"));
            m_open.pop_back();
            return;
        }
        // A space or nothing must follow the word, so that a longer word beginning with title is
        // not taken for it.
        if (line.starts_with("title ") || line == "title") {
            m_diagram.title = std::string(trim(line.substr(5)));
            return;
        }
        if (line.starts_with("accTitle") || line.starts_with("accDescr"))
            return;
        std::size_t paren = line.find('(');
        std::string_view name = trim(line.substr(0, paren));
        if (paren == std::string_view::npos || name.empty())
            return void(fail(line, unexpected(name.empty() ? line : name) +
                                       ", expected an element, a boundary or a relation"));
        // The last ')' is taken and not the next one, so that Person(a, "A (b)") keeps the
        // parentheses of its label.
        std::size_t close = line.rfind(')');
        if (close == std::string_view::npos || close < paren)
            return void(fail(line.substr(line.size()), "expected ')' to close the arguments"));
        std::string_view after = trim(line.substr(close + 1));
        auto args = arguments(line.substr(paren + 1, close - paren - 1));
        if (!args)
            return;
        bool opens = after == "{";
        if (!after.empty() && !opens)
            return void(fail(after, unexpected(after) + ", expected '{' or a new line"));

        for (const BoundaryMacro& macro : kBoundaryMacros)
            if (name == macro.name)
                return boundary(line, macro, *args, opens);
        if (opens)
            return void(fail(after, unexpected(after) + ", expected a new line"));
        for (const ElementMacro& macro : kElementMacros) {
            // The exact length keeps the match from crossing macros: SystemDb_Ext has 12
            // characters and fits SystemDb (8 + 4), while for System (6 + 4) the length is already
            // wrong.
            bool ext = name.size() == std::string_view(macro.name).size() + 4 &&
                       name.starts_with(macro.name) && name.ends_with("_Ext");
            if (name == macro.name || ext)
                return element(line, macro, ext, *args);
        }
        for (const char* macro : kRelationMacros)
            if (name == macro)
                return relation(line, name, *args);
        if (name == "UpdateElementStyle" || name == "UpdateRelStyle") {
            std::size_t need = name == "UpdateRelStyle" ? 2 : 1;
            if (positional_count(*args) < need)
                return void(fail(line, "expected " +
                                           std::string(need == 2 ? "two aliases" : "an alias") +
                                           " in " + std::string(name)));
            // A braced list is evaluated from left to right, so the aliases are copied out before
            // the vector is moved. An empty second alias makes resolve_relations() treat the entry
            // as an element style.
            m_styles.push_back({positional(*args, 0), need == 2 ? positional(*args, 1) : "",
                                std::move(*args), line});
            return;
        }
        if (name == "UpdateLayoutConfig") {
            auto count = [&](const char* key, int& target) {
                if (const Argument* arg = named(*args, key)) {
                    int n = std::atoi(arg->value.c_str());
                    // atoi() gives 0 for text that is no number, which is out of range and leaves
                    // the setting as it was. The layout divides by the boundary count, so 0 must
                    // not get through.
                    if (n >= 1 && n <= 100)
                        target = n;
                }
            };
            count("c4ShapeInRow", m_diagram.shapes_per_row);
            count("c4BoundaryInRow", m_diagram.boundaries_per_row);
            return;
        }
        if (name == "UpdateBoundaryStyle" || name == "AddElementTag" || name == "AddRelTag")
            return; // accepted; tags and boundary styles are not drawn
        fail(name, unexpected(name) + ", expected an element, a boundary or a relation");
    }

    // Elements and boundaries share one limit. The error is already set when this returns false,
    // so the caller just has to stop.
    bool check_alias(std::string_view line, const std::string& alias) {
        if (alias.empty())
            return fail(line, "expected an alias as the first argument"), false;
        if (m_diagram.elements.size() + m_diagram.boundaries.size() >= kMaxNodes)
            return fail(line, "too many elements (at most " + std::to_string(kMaxNodes) + ")"),
                   false;
        return true;
    }

    void boundary(std::string_view line, const BoundaryMacro& macro,
                  const std::vector<Argument>& args, bool opens) {
        C4Boundary b;
        b.alias = positional(args, 0);
        if (!check_alias(line, b.alias))
            return;
        b.label = positional(args, 1);
        b.type = macro.type ? macro.type : positional(args, macro.type_argument);
        b.deployment = macro.type_argument == 2 && std::string_view(macro.name) != "Boundary";
        // An omitted type argument gets a default: Node(n, "N") is shown as [node] and Boundary(b,
        // "B") as [system].
        if (b.type.empty() && !macro.type)
            b.type = b.deployment ? "node" : "system";
        // The stack holds one entry per open level, so this limit also bounds the recursion in the
        // layout.
        if (m_open.size() >= kMaxSubgraphDepth)
            return void(fail(line, "boundaries are nested too deeply (at most " +
                                       std::to_string(kMaxSubgraphDepth) + ")"));
        b.parent = m_open.empty() ? -1 : int(m_open.back());
        std::size_t index = m_diagram.boundaries.size();
        if (b.parent >= 0)
            m_diagram.boundaries[b.parent].children.push_back(index);
        else
            m_diagram.top_boundaries.push_back(index);
        m_diagram.boundaries.push_back(std::move(b));
        // Without a '{' the boundary is recorded empty, and the following lines belong to the one
        // around it.
        if (opens)
            m_open.push_back(index);
    }

    void element(std::string_view line, const ElementMacro& macro, bool external,
                 const std::vector<Argument>& args) {
        C4Element e;
        e.alias = positional(args, 0);
        if (!check_alias(line, e.alias))
            return;
        e.kind = macro.kind;
        e.form = macro.form;
        e.external = external;
        e.label = positional(args, 1);
        // Person(a, "User", "Uses it") has its description third, whereas Container(c, "API",
        // "Go", "Serves") puts the technology there and the description fourth. $techn and $descr
        // override what the places gave.
        if (macro.kind == C4Kind::Person || macro.kind == C4Kind::System) {
            e.description = positional(args, 2);
        } else {
            e.technology = positional(args, 2);
            e.description = positional(args, 3);
        }
        if (const Argument* techn = named(args, "techn"))
            e.technology = techn->value;
        if (const Argument* descr = named(args, "descr"))
            e.description = descr->value;
        e.boundary = m_open.empty() ? -1 : int(m_open.back());
        std::size_t index = m_diagram.elements.size();
        // emplace() leaves an existing entry alone and reports the duplicate, so the element is
        // stored only under a new alias. Boundary aliases are not entered, so relations are
        // resolved among elements alone.
        if (!m_diagram.element_index.emplace(e.alias, index).second)
            return void(fail(line, "the alias '" + e.alias + "' is used twice"));
        if (e.boundary >= 0)
            m_diagram.boundaries[e.boundary].elements.push_back(index);
        else
            m_diagram.top_elements.push_back(index);
        m_diagram.elements.push_back(std::move(e));
    }

    void relation(std::string_view line, std::string_view name, const std::vector<Argument>& args) {
        // RelIndex carries an index in front of the aliases, which shifts its places by one. The
        // index itself is not read.
        std::size_t first = name == "RelIndex" ? 1 : 0;
        PendingRelation pending;
        pending.from = positional(args, first);
        pending.to = positional(args, first + 1);
        if (pending.from.empty() || pending.to.empty())
            return void(fail(line, "expected two aliases in " + std::string(name)));
        pending.relation.label = positional(args, first + 2);
        pending.relation.technology = positional(args, first + 3);
        if (const Argument* techn = named(args, "techn"))
            pending.relation.technology = techn->value;
        pending.relation.both = name == "BiRel";
        pending.relation.back = name == "Rel_Back";
        pending.source = line;
        if (m_pending.size() >= kMaxEdges)
            return void(
                fail(line, "too many relations (at most " + std::to_string(kMaxEdges) + ")"));
        m_pending.push_back(std::move(pending));
    }

    std::optional<std::size_t> find(const std::string& alias) const {
        auto it = m_diagram.element_index.find(alias);
        if (it == m_diagram.element_index.end())
            return std::nullopt;
        return it->second;
    }

    // Relations and style updates may name elements declared after them.
    void resolve_relations() {
        // Relations keep their written order, by which the layout numbers them in a C4Dynamic
        // diagram. The first unknown alias fails the parse, unlike in a style update.
        for (PendingRelation& pending : m_pending) {
            auto from = find(pending.from), to = find(pending.to);
            if (!from || !to)
                return void(fail(pending.source,
                                 "unknown element '" + (from ? pending.to : pending.from) + "'"));
            pending.relation.from = *from;
            pending.relation.to = *to;
            m_diagram.relations.push_back(std::move(pending.relation));
        }
        // Gives nothing for a missing key, and the callers then keep the colour they had. Several
        // updates of one element therefore add up, a later one winning for each colour it sets.
        auto color = [](const std::vector<Argument>& args, const char* key) -> std::optional<Rgba> {
            if (const Argument* arg = named(args, key))
                return parse_color(arg->value);
            return std::nullopt;
        };
        for (const PendingStyle& style : m_styles) {
            if (style.to.empty()) {
                C4Colors* found = nullptr;
                if (auto target = find(style.from))
                    found = &m_diagram.elements[*target].colors;
                else
                    for (C4Boundary& b : m_diagram.boundaries)
                        if (b.alias == style.from)
                            found = &b.colors;
                if (!found)
                    continue; // unknown aliases change nothing
                C4Colors& colors = *found;
                if (auto c = color(style.args, "bgColor"))
                    colors.background = c;
                if (auto c = color(style.args, "borderColor"))
                    colors.border = c;
                if (auto c = color(style.args, "fontColor"))
                    colors.font = c;
                continue;
            }
            // Each relation between these two ends in this direction is changed, so parallel ones
            // share the style.
            for (C4Relation& rel : m_diagram.relations) {
                if (m_diagram.elements[rel.from].alias != style.from ||
                    m_diagram.elements[rel.to].alias != style.to)
                    continue;
                if (auto c = color(style.args, "textColor"))
                    rel.text_color = c;
                if (auto c = color(style.args, "lineColor"))
                    rel.line_color = c;
                auto offset = [&](const char* key, double& target) {
                    if (const Argument* arg = named(style.args, key)) {
                        double v = std::atof(arg->value.c_str());
                        // Offsets out of range are ignored, and so is NaN, as it fails both
                        // comparisons.
                        if (v >= -1000 && v <= 1000)
                            target = v;
                    }
                };
                offset("offsetX", rel.offset_x);
                offset("offsetY", rel.offset_y);
            }
        }
    }

    std::string_view m_text;
    std::size_t m_pos;
    C4Diagram m_diagram;
    // Indices of the boundaries still waiting for their '}', innermost last.
    std::vector<std::size_t> m_open;
    std::vector<PendingRelation> m_pending;
    std::vector<PendingStyle> m_styles;
    std::optional<ParseError> m_error;
};

} // namespace

// Joins prefix, kind and form in that order, so an external container in database form gives
// external_container_db between the angle brackets; a box adds no suffix.
std::string c4_type_name(const C4Element& element) {
    std::string name;
    if (element.external)
        name = "external_";
    switch (element.kind) {
    case C4Kind::Person:
        name += "person";
        break;
    case C4Kind::System:
        name += "system";
        break;
    case C4Kind::Container:
        name += "container";
        break;
    case C4Kind::Component:
        name += "component";
        break;
    }
    if (element.form == C4Form::Database)
        name += "_db";
    else if (element.form == C4Form::Queue)
        name += "_queue";
    return "<<" + name + ">>";
}

std::variant<C4Diagram, ParseError> parse_c4(std::string_view body, std::size_t offset) {
    return C4Parser(body, offset).run();
}

} // namespace mermaid
