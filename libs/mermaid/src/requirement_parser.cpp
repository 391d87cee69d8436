/*
 * Reads requirement diagram source line by line into nodes, links and styles, stopping at the
 * first error with its line and column. Each trimmed line goes one of two ways: while a node's
 * braces are open it is a field or the closing brace, otherwise it is a statement, and a statement
 * that starts with no known keyword is tried as a relation. Nodes are found or created by name
 * through one index, so relations, classes and styles may mention a node before its block appears.
 * The tables of kind and relation words drive the matching, and the relation table also supplies
 * the names used for labels.
 */
#include "requirement_model.h"

#include "flowchart_parser.h"
#include "source_preamble.h"
#include "text_scan.h"

#include <array>
#include <cctype>
#include <utility>

namespace mermaid {

namespace {

// The cast to unsigned char is required: std::tolower is undefined for negative values, which
// bytes of UTF-8 text can be where char is signed.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Strips one surrounding pair of quotes; the size check keeps a lone quote from being taken as
// both ends. Entities are decoded afterwards, so a quote that comes out of decoding is not
// mistaken for a delimiter.
std::string unquote(std::string_view s) {
    s = trim(s);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
    return decode_entities(s);
}

struct KindWord {
    const char* word;
    RequirementKind kind;
};
// Compared with the first word of a line exactly, case included, unlike relation words and field
// keys, which are lowered first.
constexpr std::array kKindWords = {
    KindWord{"requirement", RequirementKind::Requirement},
    KindWord{"functionalRequirement", RequirementKind::Functional},
    KindWord{"interfaceRequirement", RequirementKind::Interface},
    KindWord{"performanceRequirement", RequirementKind::Performance},
    KindWord{"physicalRequirement", RequirementKind::Physical},
    KindWord{"designConstraint", RequirementKind::DesignConstraint},
    KindWord{"element", RequirementKind::Element},
};

// The words must stay in lower case, because the parser lowers its input before comparing.
// relation_name searches the same table the other way round, so a new relation needs just one
// entry here.
constexpr std::array kRelations = {
    std::pair{"contains", RequirementRelation::Contains},
    std::pair{"copies", RequirementRelation::Copies},
    std::pair{"derives", RequirementRelation::Derives},
    std::pair{"satisfies", RequirementRelation::Satisfies},
    std::pair{"verifies", RequirementRelation::Verifies},
    std::pair{"refines", RequirementRelation::Refines},
    std::pair{"traces", RequirementRelation::Traces},
};

// Serves a single run. It keeps a view of the source, which has to outlive it, and error positions
// are worked out from views into that same text.
class RequirementParser {
public:
    RequirementParser(std::string_view body, std::size_t offset)
        : m_text(body)
        , m_pos(offset) {}

    std::variant<RequirementDiagram, ParseError> run() {
        std::size_t end = line_end(m_pos);
        std::string_view header = m_text.substr(m_pos, end - m_pos);
        // Steps over the diagram keyword itself; the rest of its line must be blank.
        std::size_t word = 0;
        while (word < header.size() && !std::isspace(static_cast<unsigned char>(header[word])))
            ++word;
        if (auto rest = trim(header.substr(word)); !rest.empty())
            return fail(rest, unexpected(rest) + ", expected a new line");
        m_pos = end;
        while (!m_error && m_pos < m_text.size()) {
            // m_pos rests on the newline that ended the previous line, so this steps over it.
            // Without the step, the search for the line end would stop at the same newline
            // forever.
            ++m_pos;
            end = line_end(m_pos);
            std::string_view line = trim(m_text.substr(m_pos, end - m_pos));
            m_pos = end;
            if (line.empty())
                continue;
            // The state is checked afresh for each line, so a block's fields and its closing brace
            // each need a line of their own.
            if (m_open)
                body_line(line);
            else
                statement(line);
        }
        // The empty view at the very end of the text makes the error point there, where the brace
        // was still awaited, while the message names the open node.
        if (!m_error && m_open)
            fail(m_text.substr(m_text.size()),
                 "expected '}' to close '" + m_diagram.nodes[*m_open].name + "'");
        if (m_error)
            return *m_error;
        // Counted once at the end, as nodes come into being in several statements. No single line
        // is to blame, hence the position 0, 0.
        if (m_diagram.nodes.size() > kMaxNodes)
            return ParseError{"too many requirements and elements (at most " +
                                  std::to_string(kMaxNodes) + ")",
                              0, 0};
        // A member is not moved by a plain return, so without std::move the whole diagram would be
        // copied.
        return std::move(m_diagram);
    }

private:
    std::size_t line_end(std::size_t from) const {
        std::size_t end = m_text.find('\n', from);
        return end == std::string_view::npos ? m_text.size() : end;
    }

    // The argument must be a view into m_text, even if an empty one, because the position is the
    // distance between the two data pointers; a view of another string would make that subtraction
    // meaningless. Setting m_error is what ends the loop in run.
    ParseError fail(std::string_view at, std::string what) {
        auto [line, column] = line_and_column(m_text, std::size_t(at.data() - m_text.data()));
        m_error = ParseError{std::move(what), line, column};
        return *m_error;
    }

    // Finds a node by name or creates it as an Element, the kind it keeps unless a block declares
    // it otherwise. Returns an index rather than a reference, since adding a node can reallocate
    // the vector.
    std::size_t node(std::string name) {
        auto it = m_diagram.node_index.find(name);
        if (it != m_diagram.node_index.end())
            return it->second;
        RequirementNode created;
        created.kind = RequirementKind::Element;
        created.name = name;
        m_diagram.nodes.push_back(std::move(created));
        m_diagram.node_index.emplace(std::move(name), m_diagram.nodes.size() - 1);
        return m_diagram.nodes.size() - 1;
    }

    // "name:::class" to the name, keeping the classes.
    std::string name_with_classes(std::string_view text, std::vector<std::string>& classes) {
        std::size_t mark = text.find(":::");
        if (mark != std::string_view::npos) {
            // Whatever follows the first mark is stored as one class: "a:::big" gives the name a
            // and the class big. The classes are added even if the name turns out to be empty,
            // which the caller checks.
            classes.emplace_back(trim(text.substr(mark + 3)));
            text = text.substr(0, mark);
        }
        return unquote(text);
    }

    // Keywords are tried before relations, so a line whose first word is a keyword is never read
    // as a relation, even if a node bears that name.
    void statement(std::string_view line) {
        std::size_t space = 0;
        while (space < line.size() && !std::isspace(static_cast<unsigned char>(line[space])))
            ++space;
        std::string_view word = line.substr(0, space);
        std::string_view rest = trim(line.substr(space));
        if (word == "direction") {
            if (rest == "TB" || rest == "TD")
                m_diagram.direction = FlowDirection::TopDown;
            else if (rest == "BT")
                m_diagram.direction = FlowDirection::BottomUp;
            else if (rest == "LR")
                m_diagram.direction = FlowDirection::LeftRight;
            else if (rest == "RL")
                m_diagram.direction = FlowDirection::RightLeft;
            else
                fail(rest, unexpected(rest) + ", expected TB, BT, LR or RL");
            return;
        }
        if (word == "classDef") {
            // The first blank ends the list of names, so "classDef a,b fill:red" styles both a and
            // b, while a blank after the comma would make b part of the styles.
            std::size_t gap = rest.find_first_of(" \t");
            if (gap == std::string_view::npos)
                return void(fail(rest, unexpected("") + ", expected class styles"));
            std::string_view names = rest.substr(0, gap);
            StyleProps props = parse_style_list(trim(rest.substr(gap)));
            while (!names.empty()) {
                std::size_t comma = names.find(',');
                // Applied onto what the class already holds, so several classDef lines for one
                // class add up.
                m_diagram.class_defs[std::string(trim(names.substr(0, comma)))].apply(props);
                names = comma == std::string_view::npos ? "" : names.substr(comma + 1);
            }
            return;
        }
        if (word == "class" || word == "style") {
            std::size_t gap = rest.find_first_of(" \t");
            if (gap == std::string_view::npos)
                return void(fail(line.substr(line.size()),
                                 unexpected("") + (word == "class" ? ", expected a class name"
                                                                   : ", expected styles")));
            std::string_view names = rest.substr(0, gap);
            std::string_view value = trim(rest.substr(gap));
            while (!names.empty()) {
                std::size_t comma = names.find(',');
                // The reference is taken anew for each name, after node() has run, because
                // creating a node may move the others. An unknown name becomes an element here.
                RequirementNode& target = m_diagram.nodes[node(unquote(names.substr(0, comma)))];
                // For "class a,b big" the rest of the line, big, is added to each node as one
                // entry. For "style" the same text is parsed as a style list.
                if (word == "class")
                    target.classes.emplace_back(value);
                else
                    target.style.apply(parse_style_list(value));
                names = comma == std::string_view::npos ? "" : names.substr(comma + 1);
            }
            return;
        }
        for (const KindWord& kind : kKindWords)
            if (word == kind.word) {
                // The brace must end the line but needs no blank before it: "element x{" and
                // "element x {" both open x.
                if (rest.empty() || rest.back() != '{')
                    return void(fail(line.substr(line.size()),
                                     unexpected(rest.empty() ? "" : rest.substr(rest.size() - 1)) +
                                         ", expected a name and '{'"));
                std::vector<std::string> classes;
                std::string name =
                    name_with_classes(trim(rest.substr(0, rest.size() - 1)), classes);
                if (name.empty())
                    return void(fail(rest, "expected a name before '{'"));
                // A node already known from a relation or a style line is reused, so its links and
                // styles stay. Only its kind is replaced, and the new classes go after the old
                // ones.
                std::size_t index = node(name);
                RequirementNode& target = m_diagram.nodes[index];
                target.kind = kind.kind;
                target.classes.insert(target.classes.end(), classes.begin(), classes.end());
                // From the next line on, input goes to body_line, until a lone closing brace
                // resets this.
                m_open = index;
                return;
            }
        relation(line);
    }

    void body_line(std::string_view line) {
        if (line == "}") {
            m_open.reset();
            return;
        }
        RequirementNode& target = m_diagram.nodes[*m_open];
        // The first colon splits key from value, so "text: a: b" keeps "a: b" as its value.
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return void(fail(line, unexpected(line) + ", expected a field such as 'id:' or '}'"));
        std::string key = lower(trim(line.substr(0, colon)));
        std::string_view raw = trim(line.substr(colon + 1));
        std::string value = unquote(raw);
        // The kind decides which keys are accepted: an id in an element is an error, and so is a
        // docref in a requirement.
        bool element = target.kind == RequirementKind::Element;
        if (!element && key == "id")
            target.id = value;
        else if (!element && key == "text")
            target.text = value;
        else if (!element && key == "risk") {
            // Accepted in any case but stored in the form shown in the box, so "HIGH" becomes
            // "High". An empty value is an error here, whereas id and text may be empty.
            std::string v = lower(value);
            if (v == "low")
                target.risk = "Low";
            else if (v == "medium")
                target.risk = "Medium";
            else if (v == "high")
                target.risk = "High";
            else
                fail(raw, unexpected(raw) + ", expected Low, Medium or High");
        } else if (!element && key == "verifymethod") {
            std::string v = lower(value);
            if (v == "analysis")
                target.verify_method = "Analysis";
            else if (v == "inspection")
                target.verify_method = "Inspection";
            else if (v == "test")
                target.verify_method = "Test";
            else if (v == "demonstration")
                target.verify_method = "Demonstration";
            else
                fail(raw,
                     unexpected(raw) + ", expected Analysis, Inspection, Test or Demonstration");
        } else if (element && key == "type")
            target.type = value;
        else if (element && key == "docref")
            target.docref = value;
        else
            fail(line, unexpected(trim(line.substr(0, colon))) +
                           (element ? ", expected type or docref"
                                    : ", expected id, text, risk or verifymethod"));
    }

    // "a - satisfies -> b" or "b <- copies - a".
    void relation(std::string_view line) {
        // The arrow that comes first decides the direction, so an arrow of the other kind further
        // along the line does not turn the relation round.
        std::size_t forward = line.find("->");
        std::size_t backward = line.find("<-");
        bool reversed = backward != std::string_view::npos &&
                        (forward == std::string_view::npos || backward < forward);
        std::string_view left, middle, right;
        if (reversed) {
            left = line.substr(0, backward);
            std::string_view after = line.substr(backward + 2);
            // The spaced dash is preferred so that names may contain hyphens: "b <- copies -
            // req-1" splits into copies and req-1. A bare dash is the fallback for "b<-copies-a".
            std::size_t dash = after.rfind(" - ");
            if (dash == std::string_view::npos)
                dash = after.rfind('-');
            if (dash == std::string_view::npos)
                return void(fail(after, unexpected(after) + ", expected '-' after the relation"));
            middle = after.substr(0, dash);
            // A blank at the split means the three characters of " - " matched; otherwise a single
            // dash did.
            right = after.substr(after[dash] == ' ' ? dash + 3 : dash + 1);
        } else if (forward != std::string_view::npos) {
            std::string_view before = line.substr(0, forward);
            // In this direction the name comes before the dash, so the search runs from the left.
            // "req-1 - traces -> b" gives req-1 and traces, and "a-traces->b" takes the fallback
            // with a skip of 1.
            std::size_t dash = before.find(" - ");
            std::size_t skip = 3;
            if (dash == std::string_view::npos) {
                dash = before.find('-');
                skip = 1;
            }
            if (dash == std::string_view::npos)
                return void(fail(line, unexpected(line) + ", expected '-' before the relation"));
            left = before.substr(0, dash);
            middle = before.substr(dash + skip);
            right = line.substr(forward + 2);
        } else {
            // Neither arrow is present, so the message quotes just the first word, cut at a blank
            // or dash.
            std::size_t gap = line.find_first_of(" \t-");
            std::string_view word = line.substr(0, gap);
            return void(fail(line, unexpected(word) +
                                       ", expected a requirement, an element or a relation"));
        }
        std::string kind = lower(trim(middle));
        const std::pair<const char*, RequirementRelation>* found = nullptr;
        for (const auto& entry : kRelations)
            if (kind == entry.first)
                found = &entry;
        if (!found)
            return void(fail(trim(middle).empty() ? middle : trim(middle),
                             unexpected(trim(middle)) +
                                 ", expected contains, copies, derives, satisfies, verifies, "
                                 "refines or traces"));
        // Both names are checked before node() is called, so a missing end creates no nameless
        // element.
        std::string a = unquote(left), b = unquote(right);
        if (a.empty() || b.empty())
            return void(fail(a.empty() ? left : right.substr(right.size()),
                             unexpected("") + ", expected a requirement or an element"));
        std::size_t left_node = node(a), right_node = node(b);
        // Links are stored from source to target whichever way they were written: "b <- copies -
        // a" gives from a to b, the same as "a - copies -> b".
        std::size_t from = reversed ? right_node : left_node;
        std::size_t to = reversed ? left_node : right_node;
        // Checked before adding, so the list never exceeds kMaxEdges.
        if (m_diagram.links.size() >= kMaxEdges)
            return void(
                fail(line, "too many relations (at most " + std::to_string(kMaxEdges) + ")"));
        m_diagram.links.push_back({from, to, found->second});
    }

    std::string_view m_text;
    std::size_t m_pos;
    RequirementDiagram m_diagram;
    // Index of the node whose braces are open, or empty between blocks.
    std::optional<std::size_t> m_open;
    std::optional<ParseError> m_error;
};

} // namespace

// With no default case, compilers that check switches over enums can warn about a kind left out.
// The last return covers values outside the enumerators.
const char* requirement_kind_title(RequirementKind kind) {
    switch (kind) {
    case RequirementKind::Requirement:
        return "Requirement";
    case RequirementKind::Functional:
        return "Functional Requirement";
    case RequirementKind::Interface:
        return "Interface Requirement";
    case RequirementKind::Performance:
        return "Performance Requirement";
    case RequirementKind::Physical:
        return "Physical Requirement";
    case RequirementKind::DesignConstraint:
        return "Design Constraint";
    case RequirementKind::Element:
        return "Element";
    }
    return "Requirement";
}

// Returns the table's own string, which is static, so callers may keep the pointer.
const char* relation_name(RequirementRelation relation) {
    for (const auto& entry : kRelations)
        if (entry.second == relation)
            return entry.first;
    return "contains";
}

std::variant<RequirementDiagram, ParseError> parse_requirement_diagram(std::string_view body,
                                                                       std::size_t offset) {
    return RequirementParser(body, offset).run();
}

} // namespace mermaid
