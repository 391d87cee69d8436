/*
 * Turns the text of an architecture diagram into nodes and edges, or into one error with its line
 * and column. run() walks the text line by line and hands each non-blank line to statement(),
 * which reads a node itself or passes the line on to edge(). Names are not looked up at this
 * stage: group parents and edges wait in two lists, so a line may mention something declared
 * further down. When the lines are done, resolve() turns the names into indices into the node
 * list. The first error is kept in m_error and stops the line loop.
 */
#include "architecture_model.h"

#include "source_preamble.h"
#include "text_scan.h"

#include <cctype>

namespace mermaid {

namespace {

// Takes bytes from 0x80 up so that the bytes of a multi-byte UTF-8 letter stay in the id. The cast
// matters: std::isalnum is undefined for a negative char.
bool is_id_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

std::optional<ArchSide> side_of(char c) {
    switch (c) {
    case 'L':
        return ArchSide::Left;
    case 'R':
        return ArchSide::Right;
    case 'T':
        return ArchSide::Top;
    case 'B':
        return ArchSide::Bottom;
    default:
        return std::nullopt;
    }
}

// A parser is good for one run(), which moves the diagram out at its end. The views kept in the
// pending lists point into m_text, so the text must outlive the parser.
class ArchParser {
public:
    ArchParser(std::string_view body, std::size_t offset)
        : m_text(body)
        , m_pos(offset) {}

    std::variant<ArchDiagram, ParseError> run() {
        std::size_t end = line_end(m_pos);
        std::string_view header = m_text.substr(m_pos, end - m_pos);
        // Steps over the first word at the offset without checking it; only blanks may follow it
        // on that line.
        std::size_t word = 0;
        while (word < header.size() && !std::isspace(static_cast<unsigned char>(header[word])))
            ++word;
        if (auto rest = trim(header.substr(word)); !rest.empty())
            return fail(rest, unexpected(rest) + ", expected a new line");
        m_pos = end;
        // m_pos rests on a newline or at the end of the text whenever this test runs. The ++ steps
        // over the newline, so a text that ends in one gives a last empty line and then stops.
        while (!m_error && m_pos < m_text.size()) {
            ++m_pos;
            end = line_end(m_pos);
            std::string_view line = trim(m_text.substr(m_pos, end - m_pos));
            m_pos = end;
            if (!line.empty())
                statement(line);
        }
        if (!m_error)
            resolve();
        if (m_error)
            return *m_error;
        return std::move(m_diagram);
    }

private:
    struct Pending {
        std::string from, to;
        ArchEdge edge;
        std::string_view source;
    };
    // `source` is the "in ..." part of the line, kept so that an unknown group is reported where
    // it is named.
    struct PendingParent {
        std::size_t node;
        std::string group;
        std::string_view source;
    };

    std::size_t line_end(std::size_t from) const {
        std::size_t end = m_text.find('\n', from);
        return end == std::string_view::npos ? m_text.size() : end;
    }

    // Records the first error; later calls leave it as it is and return it. `at` must be a view
    // into m_text, since its position comes from subtracting the two data pointers.
    ParseError fail(std::string_view at, std::string what) {
        if (!m_error) {
            auto [line, column] = line_and_column(m_text, std::size_t(at.data() - m_text.data()));
            m_error = ParseError{std::move(what), line, column};
        }
        return *m_error;
    }

    // Reads from i and leaves i on the first character that does not belong. The result may be
    // empty, which the callers turn into an error. A '-' is part of the id, so "db-1" is one id.
    std::string_view identifier(std::string_view s, std::size_t& i) const {
        std::size_t start = i;
        while (i < s.size() && (is_id_char(s[i]) || s[i] == '-'))
            ++i;
        return s.substr(start, i - start);
    }

    void statement(std::string_view line) {
        // The word runs up to a blank and must match whole, so "service:R -- L:b" has the word
        // "service:R" and is read as an edge from a node called service.
        std::string_view word = line.substr(0, line.find_first_of(" \t"));
        ArchKind kind;
        if (word == "service")
            kind = ArchKind::Service;
        else if (word == "group")
            kind = ArchKind::Group;
        else if (word == "junction")
            kind = ArchKind::Junction;
        else
            return edge(line);
        std::string_view rest = trim(line.substr(word.size()));
        std::size_t i = 0;
        ArchNode node;
        node.kind = kind;
        node.id = std::string(identifier(rest, i));
        if (node.id.empty())
            return void(fail(rest, unexpected(rest.substr(0, 1)) + ", expected an id"));
        // Junctions take no icon or title, so a '(' or '[' after their id is left for the tail
        // check, which reports it. The same happens to an icon written after the title.
        if (kind != ArchKind::Junction) {
            if (i < rest.size() && rest[i] == '(') {
                std::size_t close = rest.find(')', i);
                if (close == std::string_view::npos)
                    return void(fail(rest.substr(i), "expected ')' after the icon name"));
                node.icon = std::string(trim(rest.substr(i + 1, close - i - 1)));
                i = close + 1;
            }
            if (i < rest.size() && rest[i] == '[') {
                std::size_t close = rest.find(']', i);
                if (close == std::string_view::npos)
                    return void(fail(rest.substr(i), "expected ']' after the title"));
                node.title = decode_entities(trim(rest.substr(i + 1, close - i - 1)));
                // The size test keeps a title that is a single quote mark: its front and back are
                // the same character, and size - 2 would wrap round.
                if (node.title.size() >= 2 && node.title.front() == '"' && node.title.back() == '"')
                    node.title = node.title.substr(1, node.title.size() - 2);
                i = close + 1;
            }
        }
        std::string_view tail = trim(rest.substr(i));
        std::string parent;
        if (!tail.empty()) {
            // The blank after "in" is part of the test, so a tail like "inner" is refused rather
            // than read as the group "ner".
            if (!tail.starts_with("in ") && !tail.starts_with("in\t"))
                return void(fail(tail, unexpected(tail.substr(0, tail.find(' '))) +
                                           ", expected 'in' or a new line"));
            parent = std::string(trim(tail.substr(2)));
            if (parent.empty())
                return void(fail(tail, "expected a group after 'in'"));
        }
        if (m_diagram.nodes.size() >= kMaxArchNodes)
            return void(fail(line, "too many services, junctions and groups (at most " +
                                       std::to_string(kMaxArchNodes) + ")"));
        // The id maps to the place the node is about to take. This and the parent entry must come
        // before the push_back, which changes the size and moves the node away.
        if (!m_diagram.index.emplace(node.id, m_diagram.nodes.size()).second)
            return void(fail(rest, "the id '" + node.id + "' is used twice"));
        if (!parent.empty())
            m_parents.push_back({m_diagram.nodes.size(), parent, tail});
        m_diagram.nodes.push_back(std::move(node));
    }

    // "a:R --> L:b", "a{group}:B -- T:b", "a:R <-[label]-> L:b".
    void edge(std::string_view line) {
        std::size_t i = 0;
        Pending p;
        p.source = line;
        p.from = std::string(identifier(line, i));
        if (p.from.empty())
            return void(fail(line, unexpected(line.substr(0, line.find(' '))) +
                                       ", expected service, group, junction or an edge"));
        if (line.substr(i).starts_with("{group}")) {
            p.edge.from_group = true;
            i += 7;
        }
        // The length check comes first, so a line cut short after the id is reported instead of
        // being read past its end.
        if (i + 1 >= line.size() || line[i] != ':' || !side_of(line[i + 1]))
            return void(fail(line.substr(std::min(i, line.size())),
                             unexpected(line.substr(std::min(i, line.size()), 2)) +
                                 ", expected ':' and a side L, R, T or B"));
        p.edge.from_side = *side_of(line[i + 1]);
        i += 2;
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i < line.size() && line[i] == '<') {
            p.edge.arrow_from = true;
            ++i;
        }
        // From here to the '>' everything counts towards the length, the label included. In "a:R
        // <-[label]-> L:b" dashes is 5 and i ends at 14, so 9 characters pass the test for 2, and
        // one dash on each side of the label is enough.
        std::size_t dashes = i;
        while (i < line.size() && line[i] == '-')
            ++i;
        if (i < line.size() && line[i] == '[') {
            std::size_t close = line.find(']', i);
            if (close == std::string_view::npos)
                return void(fail(line.substr(i), "expected ']' after the edge label"));
            p.edge.label = std::string(trim(line.substr(i + 1, close - i - 1)));
            i = close + 1;
            while (i < line.size() && line[i] == '-')
                ++i;
        }
        if (i - dashes < 2)
            return void(fail(line.substr(dashes), unexpected(line.substr(dashes, 2)) +
                                                      ", expected '--' between the ends"));
        if (i < line.size() && line[i] == '>') {
            p.edge.arrow_to = true;
            ++i;
        }
        while (i < line.size() && line[i] == ' ')
            ++i;
        // The far end is written the other way round, with the side before the ':', as in "L:b".
        if (i + 1 >= line.size() || !side_of(line[i]) || line[i + 1] != ':')
            return void(fail(line.substr(std::min(i, line.size())),
                             unexpected(line.substr(std::min(i, line.size()), 2)) +
                                 ", expected a side L, R, T or B and ':'"));
        p.edge.to_side = *side_of(line[i]);
        i += 2;
        p.to = std::string(identifier(line, i));
        if (p.to.empty())
            return void(fail(line.substr(i), unexpected(line.substr(i, 1)) + ", expected an id"));
        if (line.substr(i).starts_with("{group}")) {
            p.edge.to_group = true;
            i += 7;
        }
        if (auto rest = trim(line.substr(i)); !rest.empty())
            return void(fail(rest, unexpected(rest) + ", expected a new line"));
        if (m_pending.size() >= kMaxEdges)
            return void(fail(line, "too many edges (at most " + std::to_string(kMaxEdges) + ")"));
        m_pending.push_back(std::move(p));
    }

    // Sets the group links first, since the depth check walks them, and joins the edges last.
    void resolve() {
        for (const PendingParent& parent : m_parents) {
            auto it = m_diagram.index.find(parent.group);
            // A service's id after "in" gives the same error as an unknown one.
            if (it == m_diagram.index.end() || m_diagram.nodes[it->second].kind != ArchKind::Group)
                return void(fail(parent.source, "unknown group '" + parent.group + "'"));
            m_diagram.nodes[parent.node].group = int(it->second);
        }
        // Group chains must end: a group inside itself would never finish laying out.
        for (std::size_t n = 0; n < m_diagram.nodes.size(); ++n) {
            // The count starts anew for each node. With group a in b and b in a, g never turns
            // negative, so the step limit is what ends the walk. The error names no single line
            // and points at the start of the text.
            std::size_t steps = 0;
            for (int g = m_diagram.nodes[n].group; g >= 0; g = m_diagram.nodes[g].group)
                if (++steps > kMaxSubgraphDepth)
                    return void(fail(m_text.substr(0, 0),
                                     "groups are nested too deeply or inside themselves"));
        }
        for (Pending& p : m_pending) {
            auto a = m_diagram.index.find(p.from), b = m_diagram.index.find(p.to);
            if (a == m_diagram.index.end() || b == m_diagram.index.end())
                return void(fail(p.source, "unknown service or junction '" +
                                               (a == m_diagram.index.end() ? p.from : p.to) + "'"));
            // An end written with "{group}" still names a service or junction, so a group's own id
            // is refused here in either form.
            if (m_diagram.nodes[a->second].kind == ArchKind::Group ||
                m_diagram.nodes[b->second].kind == ArchKind::Group)
                return void(fail(p.source, "an edge joins services and junctions, not groups"));
            p.edge.from = a->second;
            p.edge.to = b->second;
            m_diagram.edges.push_back(std::move(p.edge));
        }
    }

    std::string_view m_text;
    std::size_t m_pos;
    ArchDiagram m_diagram;
    // Edges whose ends are still names; resolve() moves them into the diagram.
    std::vector<Pending> m_pending;
    std::vector<PendingParent> m_parents;
    std::optional<ParseError> m_error;
};

} // namespace

// `offset` is where the diagram's first line starts in `body`; error positions are counted from
// the start of `body`.
std::variant<ArchDiagram, ParseError> parse_architecture(std::string_view body,
                                                         std::size_t offset) {
    return ArchParser(body, offset).run();
}

} // namespace mermaid
