/*
 * Turns flowchart text into a Flowchart in one forward pass, moving a single cursor, m_pos,
 * through the text. The parser reads the header, then one statement at a time; an ordinary
 * statement alternates node groups and links and adds an edge for each pair of nodes across a
 * link. Nodes come into being at their first mention, wherever that is, so styling lines may
 * precede the links that use them. The first failure is kept in m_error, and helpers return early
 * so that the main loop can stop on it. Subgraph members are settled at each 'end', while numbered
 * link styles and nodes that share a subgraph's id wait until the whole text is read.
 */
#include "flowchart_parser.h"

#include "source_preamble.h"
#include "text_scan.h"

#include <mermaid/mermaid.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

namespace mermaid {

namespace {

// Bytes from 0x80 up count as id characters, so multi-byte UTF-8 letters pass byte by byte. The
// casts matter because isalnum is undefined for a negative char. A hyphen is not accepted here,
// since it may start a link; node_reference decides that case itself.
bool is_id_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The table has no rows for trapezoids: they open like a parallelogram and close with the other
// slash, so node_reference tells them apart after the text is read.
struct ShapeDelimiter {
    std::string_view open;
    std::string_view close;
    NodeShape shape;
};

// Longest openings first, so "((" is not read as "(".
constexpr ShapeDelimiter kShapes[] = {
    {"(((", ")))", NodeShape::DoubleCircle}, {"((", "))", NodeShape::Circle},
    {"([", "])", NodeShape::Stadium},        {"[[", "]]", NodeShape::Subroutine},
    {"[(", ")]", NodeShape::Cylinder},       {"{{", "}}", NodeShape::Hexagon},
    {"[/", "/]", NodeShape::Parallelogram},  {"[\\", "\\]", NodeShape::ParallelogramAlt},
    {"(", ")", NodeShape::Rounded},          {"[", "]", NodeShape::Rect},
    {">", "]", NodeShape::Asymmetric},       {"{", "}", NodeShape::Rhombus},
};

// Names for the "@{ shape: ... }" form, where several names may lead to one shape.
struct NamedShape {
    std::string_view name;
    NodeShape shape;
};

// Searched from the top with an exact, case-sensitive match. SmallCircle, FramedCircle, Document
// and TextOnly have no delimiters in kShapes, so this table is the one way to reach them.
constexpr NamedShape kNamedShapes[] = {
    {"rect", NodeShape::Rect},
    {"rectangle", NodeShape::Rect},
    {"proc", NodeShape::Rect},
    {"process", NodeShape::Rect},
    {"rounded", NodeShape::Rounded},
    {"event", NodeShape::Rounded},
    {"stadium", NodeShape::Stadium},
    {"pill", NodeShape::Stadium},
    {"terminal", NodeShape::Stadium},
    {"fr-rect", NodeShape::Subroutine},
    {"subproc", NodeShape::Subroutine},
    {"subprocess", NodeShape::Subroutine},
    {"subroutine", NodeShape::Subroutine},
    {"framed-rectangle", NodeShape::Subroutine},
    {"cyl", NodeShape::Cylinder},
    {"cylinder", NodeShape::Cylinder},
    {"db", NodeShape::Cylinder},
    {"database", NodeShape::Cylinder},
    {"circle", NodeShape::Circle},
    {"circ", NodeShape::Circle},
    {"dbl-circ", NodeShape::DoubleCircle},
    {"double-circle", NodeShape::DoubleCircle},
    {"diam", NodeShape::Rhombus},
    {"diamond", NodeShape::Rhombus},
    {"decision", NodeShape::Rhombus},
    {"question", NodeShape::Rhombus},
    {"hex", NodeShape::Hexagon},
    {"hexagon", NodeShape::Hexagon},
    {"prepare", NodeShape::Hexagon},
    {"lean-r", NodeShape::Parallelogram},
    {"lean-right", NodeShape::Parallelogram},
    {"in-out", NodeShape::Parallelogram},
    {"lean-l", NodeShape::ParallelogramAlt},
    {"lean-left", NodeShape::ParallelogramAlt},
    {"out-in", NodeShape::ParallelogramAlt},
    {"trap-b", NodeShape::Trapezoid},
    {"trapezoid", NodeShape::Trapezoid},
    {"trapezoid-bottom", NodeShape::Trapezoid},
    {"priority", NodeShape::Trapezoid},
    {"trap-t", NodeShape::TrapezoidAlt},
    {"trapezoid-top", NodeShape::TrapezoidAlt},
    {"inv-trapezoid", NodeShape::TrapezoidAlt},
    {"manual", NodeShape::TrapezoidAlt},
    {"odd", NodeShape::Asymmetric},
    {"sm-circ", NodeShape::SmallCircle},
    {"small-circle", NodeShape::SmallCircle},
    {"start", NodeShape::SmallCircle},
    {"fr-circ", NodeShape::FramedCircle},
    {"framed-circle", NodeShape::FramedCircle},
    {"stop", NodeShape::FramedCircle},
    {"doc", NodeShape::Document},
    {"document", NodeShape::Document},
    {"text", NodeShape::TextOnly},
};

// Matching is exact and case-sensitive, so the caller must trim first. An empty result lets the
// caller report the error at its own position.
std::optional<FlowDirection> direction_from(std::string_view word) {
    if (word == "TB" || word == "TD" || word == "v")
        return FlowDirection::TopDown;
    if (word == "BT" || word == "^")
        return FlowDirection::BottomUp;
    if (word == "LR" || word == ">")
        return FlowDirection::LeftRight;
    if (word == "RL" || word == "<")
        return FlowDirection::RightLeft;
    return std::nullopt;
}

// A link between two node groups, as read from the text.
struct Link {
    EdgeStroke stroke = EdgeStroke::Normal;
    EdgeEnd start = EdgeEnd::None;
    // Starts as None, unlike FlowEdge::end, because a link has just the heads that were found in
    // the text; vertex_statement copies this value over the edge's default.
    EdgeEnd end = EdgeEnd::None;
    int length = 1;
    LabelSource label;
};

// Good for one text: run() moves the chart out at the end. Most helpers return views into m_text,
// so the text must outlive the parser, while ids and labels are copied into strings before they
// enter the chart.
class FlowchartParser {
public:
    // The offset is where the header keyword begins; error positions are still counted from the
    // start of the body.
    FlowchartParser(std::string_view body, std::size_t offset)
        : m_text(body)
        , m_pos(offset) {}

    // Each statement must either move the cursor or set m_error, or this loop would not end.
    // Separators are skipped before the end test so that trailing blank lines and comments do not
    // start a statement.
    std::variant<Flowchart, ParseError> run() {
        read_header();
        while (!m_error) {
            skip_separators();
            if (at_end())
                break;
            statement();
        }
        // Checked before finish(), because a subgraph gets its members when its 'end' is read.
        // With several left open, the innermost one is named.
        if (!m_error && !m_open.empty())
            fail_at(m_text.size(), "expected 'end' to close subgraph '" +
                                       m_chart.subgraphs[m_open.back()].id + "'");
        if (m_error)
            return *m_error;
        finish();
        if (m_error)
            return *m_error;
        // m_chart is a member, so without the move the whole model would be copied into the
        // variant.
        return std::move(m_chart);
    }

private:
    // Header: the keyword, then an optional direction on the same line.
    void read_header() {
        // The keyword is stepped over without being checked. A ';' ends it as well as a space, and
        // it ends the direction too, so "graph LR;A-->B" yields the direction "LR" and leaves
        // ";A-->B" for the statements.
        while (m_pos < m_text.size() && !std::isspace(static_cast<unsigned char>(m_text[m_pos])) &&
               m_text[m_pos] != ';')
            ++m_pos;
        // Stays on the header's line, so "graph" followed by a new line gives an empty word and
        // keeps the default TopDown instead of reading the first node as a direction.
        skip_blanks();
        std::size_t start = m_pos;
        while (m_pos < m_text.size() && !std::isspace(static_cast<unsigned char>(m_text[m_pos])) &&
               m_text[m_pos] != ';')
            ++m_pos;
        std::string_view word = m_text.substr(start, m_pos - start);
        if (word.empty())
            return;
        if (auto direction = direction_from(word))
            m_chart.direction = *direction;
        else
            fail_at(start, unexpected(word) + ", expected a direction (TB, TD, BT, LR or RL)");
    }

    // Peeking leaves the cursor in place, so a word that is no keyword can be read again from its
    // first character as a node id.
    void statement() {
        std::size_t start = m_pos;
        std::string_view word = peek_word();
        if (word == "subgraph")
            return subgraph();
        // peek_word stops before bytes from 0x80 up, so "endé" also peeks as "end". The extra test
        // on the character after it keeps such an id a node.
        if (word == "end" && ends_word(start + 3))
            return end_subgraph(start);
        // Sets the direction of the innermost open subgraph. Outside a subgraph the word falls
        // through and is read as a node id.
        if (word == "direction" && !m_open.empty()) {
            m_pos += word.size();
            std::string_view value = trim(rest_of_statement());
            if (auto direction = direction_from(value))
                m_chart.subgraphs[m_open.back()].direction = *direction;
            else
                fail_at(start, unexpected(value) + ", expected a direction (TB, TD, BT, LR or RL)");
            return;
        }
        if (word == "classDef" || word == "class" || word == "style" || word == "linkStyle") {
            m_pos += word.size();
            // rest_of_statement stops at ';' or "%%", so another statement may follow on the same
            // line.
            std::string_view rest = trim(rest_of_statement());
            return styling(word, rest, start);
        }
        // These statements leave nothing in the model. They are dropped to the end of the line,
        // including any ';' inside them.
        if (word == "click" || word == "callback" || word == "href" ||
            word.starts_with("accTitle") || word.starts_with("accDescr")) {
            // The braced form may span lines, so it is skipped to its '}' rather than to the line
            // end. The brace must come before the next newline; as npos is the largest value, a
            // missing brace fails this test and a missing newline passes it. Without a '}' the
            // rest of the text is consumed.
            if (word.starts_with("accDescr") &&
                m_text.find('{', m_pos) < m_text.find('\n', m_pos)) {
                std::size_t close = m_text.find('}', m_pos);
                m_pos = close == std::string_view::npos ? m_text.size() : close + 1;
                return;
            }
            rest_of_line();
            return;
        }
        vertex_statement();
    }

    // Opens a subgraph and makes it the innermost one; its nodes are collected until end_subgraph
    // closes it. Three forms are read: a quoted title, an id with an optional [title], and a bare
    // title with spaces.
    void subgraph() {
        std::size_t keyword = m_pos;
        // The length of "subgraph", which statement() has already matched.
        m_pos += 8;
        // Tested before the new level is pushed, so m_open never holds more than kMaxSubgraphDepth
        // entries.
        if (m_open.size() >= kMaxSubgraphDepth)
            return fail_at(keyword, "subgraphs are nested too deeply (at most " +
                                        std::to_string(kMaxSubgraphDepth) + " levels)");
        skip_blanks();
        Subgraph sub;
        sub.parent = m_open.empty() ? -1 : int(m_open.back());
        std::size_t start = m_pos;
        if (m_pos < m_text.size() && m_text[m_pos] == '"') {
            auto title = quoted_text();
            if (!title)
                return;
            sub.title = *title;
            // The number counts all subgraphs read so far, named ones included: a quoted title
            // after two other subgraphs gets the id "subGraph2".
            sub.id = "subGraph" + std::to_string(m_chart.subgraphs.size());
        } else {
            while (m_pos < m_text.size() && m_text[m_pos] != '\n' && m_text[m_pos] != ';' &&
                   m_text[m_pos] != '[' && !m_text.substr(m_pos).starts_with("%%"))
                ++m_pos;
            std::string_view id = trim(m_text.substr(start, m_pos - start));
            // An empty id is an error unless a '[' follows, because the title can then stand
            // alone.
            if (id.empty() && (m_pos >= m_text.size() || m_text[m_pos] != '['))
                return fail_at(start, unexpected({}) + ", expected a subgraph id");
            if (m_pos < m_text.size() && m_text[m_pos] == '[') {
                ++m_pos;
                // The title is read with the same routine as a node's text, so it may be quoted,
                // may be Markdown and has the same length limit.
                auto title = shape_text("]");
                if (!title)
                    return;
                sub.title = *title;
                sub.id = std::string(id);
            } else if (id.find(' ') != std::string_view::npos) {
                // A title with spaces and no id: Mermaid makes an id up.
                sub.title = {std::string(id), LabelSyntax::Plain};
                sub.id = "subGraph" + std::to_string(m_chart.subgraphs.size());
            } else {
                sub.id = std::string(id);
                sub.title = {std::string(id), LabelSyntax::Plain};
            }
        }
        // Ids must be unique because edges refer to subgraphs by id. This also catches a written
        // id that equals a generated one.
        for (const Subgraph& other : m_chart.subgraphs)
            if (other.id == sub.id)
                return fail_at(start, "subgraph id '" + sub.id + "' is used twice");
        // The size before the push is the index the new subgraph is about to get, so these two
        // lines must keep their order.
        m_open.push_back(m_chart.subgraphs.size());
        m_chart.subgraphs.push_back(std::move(sub));
    }

    // Closes the innermost subgraph and decides which nodes are its direct members.
    void end_subgraph(std::size_t start) {
        m_pos += 3;
        if (m_open.empty())
            return fail_at(start, "unexpected 'end', no subgraph is open");
        std::size_t closing = m_open.back();
        // Popped before the mentions are handed on, so that m_open.back() below is the enclosing
        // subgraph.
        m_open.pop_back();
        // Nodes first mentioned inside belong here unless an inner subgraph took them.
        for (const std::string& id : m_mentions[closing])
            if (!m_owner.contains(id)) {
                // Inner subgraphs close first, so a node mentioned in both an inner and an outer
                // one goes to the inner. Among siblings the one that closes first keeps it.
                // Recording the owner here also stops a node mentioned several times from being
                // listed twice.
                m_owner[id] = closing;
                m_chart.subgraphs[closing].members.push_back(id);
            }
        if (!m_open.empty()) {
            // The enclosing subgraph receives these mentions too, but they already have an owner
            // and so do not become its direct members. The reference stays valid during the
            // lookups below because std::map does not move its elements.
            auto& outer = m_mentions[m_open.back()];
            outer.insert(outer.end(), m_mentions[closing].begin(), m_mentions[closing].end());
        }
        m_mentions.erase(closing);
    }

    // Handles the four styling keywords, which share the form "target value". The target ends at
    // the first space or tab, so a list of names must be written without blanks, as in "classDef
    // a,b fill:red".
    void styling(std::string_view keyword, std::string_view rest, std::size_t start) {
        std::size_t space = rest.find_first_of(" \t");
        std::string_view target = rest.substr(0, space);
        std::string_view value = space == std::string_view::npos ? "" : trim(rest.substr(space));
        if (target.empty())
            return fail_at(start + keyword.size(),
                           unexpected({}) + ", expected a name after " + std::string(keyword));
        auto names = split(target, ',');
        if (keyword == "classDef") {
            StyleProps props = parse_style_list(value);
            // Merging lets a second classDef for the same name change just the properties it sets
            // and keep the others.
            for (std::string_view name : names)
                m_chart.class_defs[std::string(name)].apply(props);
        } else if (keyword == "class") {
            // node() creates an unknown node, so a class line may come before the node is drawn or
            // linked. The class name is stored as text, with no check that a classDef exists.
            for (std::string_view id : names)
                node(std::string(id)).classes.push_back(std::string(value));
        } else if (keyword == "style") {
            // Like other uses of node(), this counts as a mention and can place the node in the
            // open subgraph.
            node(std::string(target)).style.apply(parse_style_list(value));
        } else {
            StyleProps props = parse_style_list(value);
            if (target == "default") {
                // Replaces an earlier default as a whole, unlike classDef, which merges.
                m_chart.default_link_style = props;
                return;
            }
            for (std::string_view index : names) {
                std::size_t number = 0;
                auto [end, ec] = std::from_chars(index.data(), index.data() + index.size(), number);
                // The number must fill the whole item: "3x" stops early and "-1" is not read as an
                // unsigned value, so both are errors.
                if (ec != std::errc{} || end != index.data() + index.size())
                    return fail_at(start,
                                   unexpected(index) + ", expected a link number or 'default'");
                // Kept for finish(), since the link with this number may not have been read yet.
                m_link_styles.emplace_back(number, props);
            }
        }
    }

    // The length of an edge id followed by '@' at the cursor ("e1@-->"), 0 when there is none.
    // "id@{" is a node's or an edge's attribute block instead.
    std::size_t edge_id_length() const {
        // Looks ahead without moving the cursor. For "e1@-->" it returns 2, and the caller then
        // steps over 3 characters to pass the '@' as well.
        std::size_t end = m_pos;
        while (end < m_text.size() && is_id_char(m_text[end]))
            ++end;
        if (end == m_pos || end >= m_text.size() || m_text[end] != '@')
            return 0;
        if (end + 1 < m_text.size() && m_text[end + 1] == '{')
            return 0;
        return end - m_pos;
    }

    // "e1@{ animate: true }" for an edge named earlier: sets the edge's attributes and makes
    // no node. False when the cursor holds no such statement.
    bool edge_attribute_statement() {
        // Returning false leaves the cursor alone, so "n1@{ shape: circle }" with an unknown edge
        // id is then read as a node with attributes. An edge must therefore be named before its
        // attribute statement.
        std::size_t end = m_pos;
        while (end < m_text.size() && is_id_char(m_text[end]))
            ++end;
        if (end == m_pos || !m_text.substr(end).starts_with("@{"))
            return false;
        auto found = m_edge_ids.find(std::string(m_text.substr(m_pos, end - m_pos)));
        if (found == m_edge_ids.end())
            return false;
        m_pos = end;
        // The reference holds during the block because reading attributes adds no edges.
        FlowEdge& edge = m_chart.edges[found->second];
        // The result can be ignored: the callback does not refuse a pair, and an unclosed block
        // has already set m_error, which ends the main loop.
        attribute_block([&](std::string_view key, std::string_view value, LabelSyntax) {
            // Later keys override earlier ones. "animation" turns the flag on for "fast" or "slow"
            // and off for other values.
            if (key == "animate")
                edge.animate = value == "true";
            else if (key == "animation")
                edge.animate = value == "fast" || value == "slow";
            return true; // curve and other keys are accepted and drawn the default way
        });
        return true;
    }

    // node group (link node group)*
    void vertex_statement() {
        // Must come first, because node_group would create a node from the edge's id.
        if (edge_attribute_statement())
            return;
        std::vector<std::string> left;
        if (!node_group(left))
            return;
        // Each round reads one link and the group after it. In "A --> B --> C" the first round
        // adds A to B, then B becomes the left side for C.
        for (;;) {
            skip_blanks();
            if (statement_ended())
                return;
            std::size_t link_start = m_pos;
            std::string edge_id;
            // An optional edge id stands before the link. The extra 1 below skips its '@'.
            if (std::size_t length = edge_id_length()) {
                edge_id = std::string(m_text.substr(m_pos, length));
                m_pos += length + 1;
            }
            auto link = read_link();
            // read_link returns nothing both for a broken link and for no link at all. Testing
            // m_error first keeps its more exact message.
            if (m_error)
                return;
            if (!link)
                return fail_at(link_start, unexpected(token_at(link_start)) +
                                               ", expected a link, '&', ';' or a new line");
            skip_blanks();
            std::vector<std::string> right;
            if (!node_group(right))
                return;
            // Every left node is joined to every right one: "A & B --> C & D" adds A-C, A-D, B-C
            // and B-D in that order. linkStyle numbers follow this order, so changing it would
            // move styles to other links.
            for (const std::string& from : left)
                for (const std::string& to : right) {
                    // Tested per edge, not per statement, because two '&' groups multiply.
                    if (m_chart.edges.size() >= kMaxEdges)
                        return fail_at(link_start, "too many links (at most " +
                                                       std::to_string(kMaxEdges) + ")");
                    FlowEdge edge;
                    edge.from = from;
                    edge.to = to;
                    edge.stroke = link->stroke;
                    edge.start = link->start;
                    edge.end = link->end;
                    edge.length = link->length;
                    edge.label = link->label;
                    // With "A & B e1@--> C" the id names the first of the edges.
                    if (!edge_id.empty() && !m_edge_ids.contains(edge_id)) {
                        // The size before the push is the index of the edge about to be added.
                        m_edge_ids[edge_id] = m_chart.edges.size();
                        edge.id = edge_id;
                    }
                    m_chart.edges.push_back(std::move(edge));
                }
            // The old left side is no longer needed, so the right side is moved into it.
            left = std::move(right);
        }
    }

    // Reads "A & B & C" into ids. A false result means m_error is set. A '&' must have a node
    // after it on the same line, since skip_blanks does not pass a newline.
    bool node_group(std::vector<std::string>& ids) {
        for (;;) {
            skip_blanks();
            auto id = node_reference();
            if (!id)
                return false;
            ids.push_back(*id);
            skip_blanks();
            if (m_pos < m_text.size() && m_text[m_pos] == '&') {
                ++m_pos;
                continue;
            }
            return true;
        }
    }

    // id, optional shape with text, optional :::class.
    std::optional<std::string> node_reference() {
        // Returns the id and, on the way, creates or updates the node it names. An empty result
        // means an error has been recorded.
        std::size_t start = m_pos;
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos];
            if (is_id_char(c)) {
                ++m_pos;
            } else if (c == '-' && m_pos > start && m_pos + 1 < m_text.size() &&
                       is_id_char(m_text[m_pos + 1])) {
                ++m_pos; // "a-b" is one id; "a-->b" and "a--b" are not
            } else {
                break;
            }
        }
        std::string_view id = m_text.substr(start, m_pos - start);
        // "end" is reserved for closing subgraphs, so it is refused as a node id even in the
        // middle of a link chain.
        if (id.empty() || id == "end") {
            fail_at(start, unexpected(token_at(start)) + ", expected a node");
            return std::nullopt;
        }
        // The reference points into m_chart.nodes and would dangle if another node were added.
        // Nothing below calls node(), and a change here must keep it so.
        FlowNode& target = node(std::string(id));
        if (m_error)
            return std::nullopt;
        if (m_text.substr(m_pos).starts_with("@{")) {
            if (!shape_attributes(target))
                return std::nullopt;
        } else {
            // A mention without delimiters leaves label and shape alone, so "A[Text] --> B"
            // followed by "A --> C" keeps "Text". A later mention with delimiters replaces both.
            for (const ShapeDelimiter& shape : kShapes) {
                if (!m_text.substr(m_pos).starts_with(shape.open))
                    continue;
                m_pos += shape.open.size();
                std::string_view close = shape.close;
                NodeShape kind = shape.shape;
                std::optional<LabelSource> text;
                if (kind == NodeShape::Parallelogram || kind == NodeShape::ParallelogramAlt) {
                    // Accepts either slash before the ']'. The one that matches the opening is
                    // passed first, the other as the alternative.
                    text = shape_text(kind == NodeShape::Parallelogram ? "/]" : "\\]",
                                      kind == NodeShape::Parallelogram ? "\\]" : "/]");
                    // Mixed slashes make a trapezoid: "[/a\]" becomes Trapezoid and "[\a/]"
                    // becomes TrapezoidAlt.
                    if (text && m_last_close_alt)
                        kind = kind == NodeShape::Parallelogram ? NodeShape::Trapezoid
                                                                : NodeShape::TrapezoidAlt;
                } else {
                    text = shape_text(close);
                }
                if (!text)
                    return std::nullopt;
                target.label = *text;
                target.shape = kind;
                break;
            }
        }
        // Comes after the shape, as in "A[Text]:::hot". Class names may contain hyphens, which is
        // why the test is wider than for ids. Existing classes are kept and this one is added
        // behind them.
        if (m_text.substr(m_pos).starts_with(":::")) {
            m_pos += 3;
            std::size_t class_start = m_pos;
            while (m_pos < m_text.size() && (is_id_char(m_text[m_pos]) || m_text[m_pos] == '-'))
                ++m_pos;
            if (m_pos == class_start) {
                fail_at(class_start,
                        unexpected(token_at(class_start)) + ", expected a class name after ':::'");
                return std::nullopt;
            }
            target.classes.emplace_back(m_text.substr(class_start, m_pos - class_start));
        }
        return std::string(id);
    }

    // Text inside shape delimiters: "quoted" (maybe a `Markdown string`) or plain up to the
    // closing delimiter. `alt_close` is a second accepted closing (for trapezoids).
    std::optional<LabelSource> shape_text(std::string_view close, std::string_view alt_close = {}) {
        // The flag describes the latest call alone, so a caller must read it before the next
        // shape_text.
        m_last_close_alt = false;
        skip_blanks();
        std::optional<LabelSource> label;
        // Quoted text may contain the closing delimiter, as in [\"a ] b\"]. After the quote,
        // blanks may come before the delimiter but nothing else.
        if (m_pos < m_text.size() && m_text[m_pos] == '"') {
            label = quoted_text();
            if (!label)
                return std::nullopt;
            skip_blanks();
        } else {
            std::size_t start = m_pos;
            // Plain text ends at the line, so a missing delimiter is reported there instead of
            // swallowing the statements below.
            while (m_pos < m_text.size() && m_text[m_pos] != '\n' &&
                   !m_text.substr(m_pos).starts_with(close) &&
                   (alt_close.empty() || !m_text.substr(m_pos).starts_with(alt_close)))
                ++m_pos;
            label = LabelSource{std::string(trim(m_text.substr(start, m_pos - start))),
                                LabelSyntax::Plain};
        }
        if (m_text.substr(m_pos).starts_with(close)) {
            m_pos += close.size();
        } else if (!alt_close.empty() && m_text.substr(m_pos).starts_with(alt_close)) {
            m_pos += alt_close.size();
            m_last_close_alt = true;
        } else {
            fail_at(m_pos, unexpected(token_at(m_pos)) + ", expected '" + std::string(close) + "'");
            return std::nullopt;
        }
        // The limit counts bytes, not characters, and applies to the text after quotes and
        // backticks are removed.
        if (label->text.size() > kMaxLabelBytes) {
            fail_at(m_pos,
                    "a label is too long (at most " + std::to_string(kMaxLabelBytes) + " bytes)");
            return std::nullopt;
        }
        return label;
    }

    // Expects the cursor on the opening quote and leaves it behind the closing one. The text may
    // run over several lines, and there is no escape for a quote inside it.
    std::optional<LabelSource> quoted_text() {
        std::size_t start = m_pos++;
        std::size_t close = m_text.find('"', m_pos);
        if (close == std::string_view::npos) {
            fail_at(start, "unterminated string, expected '\"'");
            return std::nullopt;
        }
        std::string_view inner = m_text.substr(m_pos, close - m_pos);
        m_pos = close + 1;
        // The size test keeps a lone backtick as plain text; it would otherwise count as both the
        // opening and the closing mark.
        if (inner.size() >= 2 && inner.front() == '`' && inner.back() == '`')
            return LabelSource{std::string(inner.substr(1, inner.size() - 2)),
                               LabelSyntax::Markdown};
        return LabelSource{std::string(inner), LabelSyntax::Plain};
    }

    // @{ shape: name, label: "text" }
    bool shape_attributes(FlowNode& target) {
        // Kept because attribute_block moves the cursor before the callback runs; an unknown shape
        // is then reported at its "@{".
        std::size_t start = m_pos;
        return attribute_block(
            [&](std::string_view key, std::string_view value, LabelSyntax syntax) {
                if (key == "shape") {
                    // An unknown shape is an error, while an unknown key is ignored by returning
                    // true, so extra attributes do no harm.
                    auto found = std::find_if(std::begin(kNamedShapes), std::end(kNamedShapes),
                                              [&](const NamedShape& s) { return s.name == value; });
                    if (found == std::end(kNamedShapes)) {
                        fail_at(start, "unknown shape " + quote_token(value));
                        return false;
                    }
                    target.shape = found->shape;
                } else if (key == "label") {
                    target.label = {std::string(value), syntax};
                }
                return true;
            });
    }

    // "@{ key: value, key: "text" }" at the cursor; calls `apply(key, value, syntax)` for each
    // pair and stops when it returns false.
    template <typename Apply>
    bool attribute_block(Apply apply) {
        // Works in two steps: find the closing brace, then split what lies between into pairs. The
        // cursor passes the brace before the first pair is applied, so callbacks must not rely on
        // it for positions.
        std::size_t start = m_pos;
        m_pos += 2;
        std::size_t close = m_pos;
        // A '}' inside quotes does not close the block, so a label such as "a } b" stays whole.
        bool in_string = false;
        for (; close < m_text.size(); ++close) {
            if (m_text[close] == '"')
                in_string = !in_string;
            else if (m_text[close] == '}' && !in_string)
                break;
        }
        if (close >= m_text.size()) {
            fail_at(start, "unexpected end of text, expected '}' to close '@{'");
            return false;
        }
        std::string_view body = m_text.substr(m_pos, close - m_pos);
        m_pos = close + 1;
        std::size_t pos = 0;
        while (pos < body.size()) {
            // Text with no colon after it cannot form a pair and is dropped without an error.
            std::size_t colon = body.find(':', pos);
            if (colon == std::string_view::npos)
                break;
            std::string_view key = trim(body.substr(pos, colon - pos));
            std::size_t value_start = colon + 1;
            while (value_start < body.size() && body[value_start] == ' ')
                ++value_start;
            std::string_view value;
            LabelSyntax syntax = LabelSyntax::Plain;
            if (value_start < body.size() && body[value_start] == '"') {
                // A missing closing quote is treated as one at the end of the body, so the
                // subtraction below cannot run past it.
                std::size_t end_quote = std::min(body.find('"', value_start + 1), body.size());
                value = body.substr(value_start + 1, end_quote - value_start - 1);
                pos = end_quote + 1;
                if (value.size() >= 2 && value.front() == '`' && value.back() == '`') {
                    value = value.substr(1, value.size() - 2);
                    syntax = LabelSyntax::Markdown;
                }
            } else {
                // A bare value ends at a comma or a newline. With neither, end is npos: substr
                // then takes the rest, and the clamp below brings pos back into range.
                std::size_t end = body.find_first_of(",\n", value_start);
                value = trim(body.substr(value_start, end - value_start));
                pos = end;
            }
            // Moves to the next key. For "shape: circle, label: ..." pos stands on the comma and
            // skips to the 'l' of "label". Commas are optional after a quoted value. pos is
            // settled before the callback, so each round makes progress.
            pos = body.find_first_not_of(" ,\n\r\t", std::min(pos, body.size()));
            if (pos == std::string_view::npos)
                pos = body.size();
            if (!apply(key, value, syntax))
                return false;
        }
        return true;
    }

    // A link at the cursor, with its label in either form; nothing when there is none.
    std::optional<Link> read_link() {
        // An empty result with m_error unset means there is no link here, and the caller words
        // that error. A label in pipes is read last, so it replaces a label written inside the
        // stroke.
        std::size_t start = m_pos;
        Link link;
        auto head = [](char c) {
            return c == 'o' ? EdgeEnd::Circle : c == 'x' ? EdgeEnd::Cross : EdgeEnd::Arrow;
        };
        std::string_view rest = m_text.substr(m_pos);
        if (rest.starts_with("~~~")) {
            // Three tildes span one rank and each further one adds a rank: "~~~~" counts 4 and
            // gives a length of 2.
            std::size_t n = 0;
            while (m_pos < m_text.size() && m_text[m_pos] == '~')
                ++m_pos, ++n;
            link.stroke = EdgeStroke::Invisible;
            link.length = int(std::max<std::size_t>(1, n - 2));
            pipe_label(link);
            return m_error ? std::nullopt : std::optional<Link>(link);
        }
        // Optional start head.
        if (!rest.empty() && (rest[0] == '<' || rest[0] == 'o' || rest[0] == 'x') &&
            (rest.substr(1).starts_with("--") || rest.substr(1).starts_with("==") ||
             rest.substr(1).starts_with("-."))) {
            // 'o' and 'x' are heads here just because a stroke follows at once. The cursor and
            // rest must move together, since the stroke test below uses rest and link_body uses
            // the cursor.
            link.start = rest[0] == '<' ? EdgeEnd::Arrow : head(rest[0]);
            ++m_pos;
            rest.remove_prefix(1);
        }
        char stroke_char = 0;
        if (rest.starts_with("-.")) {
            link.stroke = EdgeStroke::Dotted;
            stroke_char = '.';
        } else if (rest.starts_with("--")) {
            link.stroke = EdgeStroke::Normal;
            stroke_char = '-';
        } else if (rest.starts_with("==")) {
            link.stroke = EdgeStroke::Thick;
            stroke_char = '=';
        } else {
            m_pos = start;
            return std::nullopt;
        }
        if (!link_body(link, stroke_char, start))
            return std::nullopt;
        pipe_label(link);
        if (m_error)
            return std::nullopt;
        return link;
    }

    // After the start head: the stroke, its end, or "-- text -->" with the text inside.
    bool link_body(Link& link, char stroke_char, std::size_t start) {
        // First tries the link as a stroke without text. If that is too short to be complete, it
        // looks for the closing stroke on the same line and takes what lies between as the label.
        std::size_t pos = m_pos;
        const char line_char = stroke_char == '=' ? '=' : '-';
        // Whole link without text: count the stroke and read the end.
        auto read_tail = [&](std::size_t at, std::size_t& count, EdgeEnd& end) {
            std::size_t p = at;
            count = 0;
            // The leading '-' is optional so that this also reads the ".->" that closes a labelled
            // dotted link. Dots without a '-' behind them are not a full stroke and give npos,
            // which is how "-. text .->" is recognised as the labelled form.
            if (stroke_char == '.') {
                // -.-> -..-> -.-
                if (p < m_text.size() && m_text[p] == '-')
                    ++p;
                while (p < m_text.size() && m_text[p] == '.')
                    ++p, ++count;
                if (p >= m_text.size() || m_text[p] != '-')
                    return std::string_view::npos;
                ++p;
            } else {
                while (p < m_text.size() && m_text[p] == line_char)
                    ++p, ++count;
            }
            end = EdgeEnd::None;
            if (p < m_text.size() && (m_text[p] == '>' || m_text[p] == 'o' || m_text[p] == 'x')) {
                // As in Mermaid, "--o" and "--x" end in a head even when a node id follows.
                bool is_head = m_text[p] == '>' || stroke_char == '.' || count >= 2;
                if (is_head) {
                    end = m_text[p] == 'o'   ? EdgeEnd::Circle
                          : m_text[p] == 'x' ? EdgeEnd::Cross
                                             : EdgeEnd::Arrow;
                    ++p;
                    // The head counts as one more character, so "-->" and "---" both count 3 and
                    // span the same number of ranks.
                    ++count;
                }
            }
            return p;
        };
        auto length_of = [&](std::size_t count, EdgeEnd end) {
            // For solid and thick links the first rank takes three characters: "-->" counts 3 and
            // gives 1, "--->" counts 4 and gives 2. Dotted links count dots alone, less the head
            // if there is one: "-..->" counts 3 and gives 2, as does "-..-" with a count of 2.
            std::size_t extra = stroke_char == '.' ? (end != EdgeEnd::None ? 1 : 0) : 2;
            return int(std::max<std::size_t>(1, count > extra ? count - extra : 1));
        };
        std::size_t count = 0;
        EdgeEnd end = EdgeEnd::None;
        std::size_t after = read_tail(pos, count, end);
        // Two characters such as "--" with no head merely open a label, so a count of 3 is needed.
        // A dotted stroke is already complete if read_tail got through it.
        if (after != std::string_view::npos && (stroke_char == '.' || count >= 3)) {
            link.end = end;
            link.length = length_of(count, end);
            m_pos = after;
            return true;
        }
        // "-- text -->", "== text ==>", "-. text .->"
        std::size_t text_start = pos + 2;
        std::string_view closers[] = {"-->", "---", "--o", "--x"};
        std::string_view thick_closers[] = {"==>", "===", "==o", "==x"};
        std::string_view dotted_closers[] = {".->", ".-"};
        std::size_t best = std::string_view::npos;
        std::size_t line_end = m_text.find('\n', text_start);
        if (line_end == std::string_view::npos)
            line_end = m_text.size();
        // Only this line: searching the whole text for every link would be quadratic.
        std::string_view line = m_text.substr(text_start, line_end - text_start);
        // Keeps the earliest match over all closers. In "-- text --->" the closer "---" is found
        // one character before "-->", so the tail is read from its first dash, counts 4 and gives
        // a length of 2.
        auto search = [&](auto& list) {
            for (std::string_view closer : list) {
                std::size_t found = line.find(closer);
                if (found != std::string_view::npos && text_start + found < best)
                    best = text_start + found;
            }
        };
        if (stroke_char == '-')
            search(closers);
        else if (stroke_char == '=')
            search(thick_closers);
        else
            search(dotted_closers);
        if (best == std::string_view::npos) {
            fail_at(start,
                    unexpected(token_at(start)) + ", expected a complete link such as '-->'");
            return false;
        }
        // Quotes are removed after trimming, so blanks inside them survive. Backticks within the
        // quotes mark the label as Markdown.
        std::string_view text = trim(m_text.substr(text_start, best - text_start));
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
            text = text.substr(1, text.size() - 2);
            if (text.size() >= 2 && text.front() == '`' && text.back() == '`')
                link.label = {std::string(text.substr(1, text.size() - 2)), LabelSyntax::Markdown};
            else
                link.label = {std::string(text), LabelSyntax::Plain};
        } else {
            link.label = {std::string(text), LabelSyntax::Plain};
        }
        std::size_t tail_count = 0;
        EdgeEnd tail_end = EdgeEnd::None;
        // The closing stroke alone sets the end head and the length; the two characters that
        // opened the label add nothing to either.
        std::size_t tail_after = read_tail(best, tail_count, tail_end);
        if (tail_after == std::string_view::npos) {
            fail_at(best,
                    unexpected(token_at(best)) + ", expected the end of a link such as '-->'");
            return false;
        }
        link.end = tail_end;
        link.length = length_of(tail_count, tail_end);
        m_pos = tail_after;
        return true;
    }

    // Without a '|' the label from link_body stays as it is. Failure is signalled through m_error
    // alone, so callers must check it afterwards.
    void pipe_label(Link& link) {
        skip_blanks();
        if (m_pos >= m_text.size() || m_text[m_pos] != '|')
            return;
        std::size_t start = m_pos++;
        std::size_t close = m_text.find('|', m_pos);
        std::size_t line_end = m_text.find('\n', m_pos);
        // The closing '|' must be on the same line. On the last line line_end is npos, so a '|'
        // that is found passes.
        if (close == std::string_view::npos || close > line_end) {
            fail_at(start, "unterminated link text, expected '|'");
            return;
        }
        std::string_view text = trim(m_text.substr(m_pos, close - m_pos));
        m_pos = close + 1;
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
            text = text.substr(1, text.size() - 2);
            if (text.size() >= 2 && text.front() == '`' && text.back() == '`') {
                link.label = {std::string(text.substr(1, text.size() - 2)), LabelSyntax::Markdown};
                return;
            }
        }
        link.label = {std::string(text), LabelSyntax::Plain};
    }

    // Finds or creates a node. The reference is good until the next node is created, since that
    // may move the vector's storage; node_index stores positions for the same reason.
    FlowNode& node(const std::string& id) {
        auto it = m_chart.node_index.find(id);
        if (it == m_chart.node_index.end()) {
            if (m_chart.nodes.size() >= kMaxNodes) {
                fail_at(m_pos, "too many nodes (at most " + std::to_string(kMaxNodes) + ")");
                return m_sink; // written to and dropped: parsing stops at the error
            }
            it = m_chart.node_index.emplace(id, m_chart.nodes.size()).first;
            FlowNode created;
            created.id = id;
            // A node shows its own id until a label is given.
            created.label = {id, LabelSyntax::Plain};
            m_chart.nodes.push_back(std::move(created));
        }
        // Recorded on each mention, not just at creation, so a node first seen outside a subgraph
        // can still join one that mentions it later.
        if (!m_open.empty())
            m_mentions[m_open.back()].push_back(id);
        return m_chart.nodes[it->second];
    }

    // Edges may name subgraphs; link styles by number; class references checked.
    void finish() {
        // Link numbers start at 0, so a number equal to the edge count is already out of range.
        // Styles are applied in text order, so later lines override earlier ones.
        for (auto& [index, props] : m_link_styles) {
            if (index >= m_chart.edges.size())
                return fail_at(m_text.size(), "linkStyle refers to link " + std::to_string(index) +
                                                  ", but there are only " +
                                                  std::to_string(m_chart.edges.size()) + " links");
            m_chart.edges[index].style.apply(props);
        }
        // A node whose id names a subgraph is that subgraph.
        std::vector<bool> drop(m_chart.nodes.size(), false);
        // With a subgraph S, "A --> S" has also created a node S. That node is dropped; the edge
        // stores ids, not indexes, so it now names the subgraph.
        for (const Subgraph& sub : m_chart.subgraphs) {
            auto it = m_chart.node_index.find(sub.id);
            if (it != m_chart.node_index.end())
                drop[it->second] = true;
        }
        if (std::find(drop.begin(), drop.end(), true) == drop.end())
            return;
        std::vector<FlowNode> kept;
        // Dropping nodes shifts the ones behind them, so the index is rebuilt: from A, S, B with S
        // dropped, B moves from 2 to 1. The id must be read before its node is moved away.
        m_chart.node_index.clear();
        for (std::size_t i = 0; i < m_chart.nodes.size(); ++i)
            if (!drop[i]) {
                m_chart.node_index[m_chart.nodes[i].id] = kept.size();
                kept.push_back(std::move(m_chart.nodes[i]));
            }
        m_chart.nodes = std::move(kept);
        // A dropped node may have been listed as a member of another subgraph, and that entry
        // would no longer resolve.
        for (Subgraph& sub : m_chart.subgraphs)
            std::erase_if(sub.members,
                          [&](const std::string& id) { return !m_chart.node_index.contains(id); });
    }

    // Parts are trimmed and empty ones left out, so "a,,b" gives two names and "," gives none. The
    // views point into the given text.
    static std::vector<std::string_view> split(std::string_view text, char separator) {
        std::vector<std::string_view> parts;
        std::size_t pos = 0;
        while (pos <= text.size()) {
            std::size_t end = text.find(separator, pos);
            if (end == std::string_view::npos)
                end = text.size();
            std::string_view part = trim(text.substr(pos, end - pos));
            if (!part.empty())
                parts.push_back(part);
            pos = end + 1;
        }
        return parts;
    }

    // Does not move the cursor. It takes ASCII letters, digits and '_' alone, which is enough for
    // the keywords but narrower than a node id.
    std::string_view peek_word() const {
        std::size_t end = m_pos;
        while (end < m_text.size() &&
               (std::isalnum(static_cast<unsigned char>(m_text[end])) || m_text[end] == '_'))
            ++end;
        return m_text.substr(m_pos, end - m_pos);
    }

    bool ends_word(std::size_t at) const { return at >= m_text.size() || !is_id_char(m_text[at]); }

    // The token at a position, for error messages: a link, a word or one character.
    std::string_view token_at(std::size_t at) const {
        // An empty view stands for the end of the text or line, so that no message quotes a
        // newline.
        if (at >= m_text.size() || m_text[at] == '\n')
            return {};
        std::size_t end = at;
        auto is_link = [](char c) {
            return c == '-' || c == '=' || c == '.' || c == '>' || c == '<' || c == '~';
        };
        if (is_link(m_text[at])) {
            while (end < m_text.size() && is_link(m_text[end]))
                ++end;
        } else if (is_id_char(m_text[at])) {
            while (end < m_text.size() && is_id_char(m_text[end]))
                ++end;
        } else {
            end = at + 1;
        }
        return m_text.substr(at, end - at);
    }

    // Leaves the cursor on the terminator, which skip_separators then consumes.
    std::string_view rest_of_statement() {
        std::size_t start = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] != '\n' && m_text[m_pos] != ';' &&
               !m_text.substr(m_pos).starts_with("%%"))
            ++m_pos;
        return m_text.substr(start, m_pos - start);
    }

    void rest_of_line() {
        std::size_t end = m_text.find('\n', m_pos);
        m_pos = end == std::string_view::npos ? m_text.size() : end;
    }

    // Not a pure test: a trailing "%%" comment is consumed, up to but not including the newline.
    bool statement_ended() {
        if (m_pos >= m_text.size() || m_text[m_pos] == '\n' || m_text[m_pos] == ';' ||
            m_text[m_pos] == '\r')
            return true;
        if (m_text.substr(m_pos).starts_with("%%")) {
            rest_of_line();
            return true;
        }
        return false;
    }

    // Stops at a newline because that ends a statement; '\r' counts as a blank so that CRLF text
    // reads the same.
    void skip_blanks() {
        while (m_pos < m_text.size() &&
               (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\r'))
            ++m_pos;
    }

    // Unlike skip_blanks this crosses newlines, so it belongs between statements alone. It loops
    // because more blank lines or comments may follow a comment.
    void skip_separators() {
        for (;;) {
            while (
                m_pos < m_text.size() &&
                (std::isspace(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == ';'))
                ++m_pos;
            if (m_text.substr(m_pos).starts_with("%%"))
                rest_of_line();
            else
                return;
        }
    }

    bool at_end() const { return m_pos >= m_text.size(); }

    // The first error wins, since later ones are often just its consequences. Line and column are
    // worked out here, so the rest of the parser deals in plain offsets.
    void fail_at(std::size_t at, std::string what) {
        if (m_error)
            return;
        auto [line, column] = line_and_column(m_text, at);
        m_error = ParseError{std::move(what), line, column};
    }

    std::string_view m_text;
    std::size_t m_pos;
    Flowchart m_chart;
    std::optional<ParseError> m_error;
    std::vector<std::size_t> m_open; // subgraphs being read, innermost last
    // Keyed by subgraph index, in text order and with repeats. An entry lives until its subgraph
    // closes.
    std::map<std::size_t, std::vector<std::string>> m_mentions;
    // Node id to the subgraph that claimed it; set once and not changed afterwards.
    std::map<std::string, std::size_t> m_owner;
    // Link number and style, in text order, waiting until all edges are known.
    std::vector<std::pair<std::size_t, StyleProps>> m_link_styles;
    std::map<std::string, std::size_t> m_edge_ids; // edge id to index in m_chart.edges
    // Set when the latest shape_text ended at its alternative delimiter.
    bool m_last_close_alt = false;
    FlowNode m_sink;
};

} // namespace

// The strings are literals and need no freeing. They are not all accepted by kNamedShapes:
// "asymmetric", for one, is not a name there.
const char* shape_name(NodeShape shape) {
    switch (shape) {
    case NodeShape::Rect:
        return "rect";
    case NodeShape::Rounded:
        return "rounded";
    case NodeShape::Stadium:
        return "stadium";
    case NodeShape::Subroutine:
        return "subroutine";
    case NodeShape::Cylinder:
        return "cylinder";
    case NodeShape::Circle:
        return "circle";
    case NodeShape::DoubleCircle:
        return "double-circle";
    case NodeShape::Asymmetric:
        return "asymmetric";
    case NodeShape::Rhombus:
        return "rhombus";
    case NodeShape::Hexagon:
        return "hexagon";
    case NodeShape::Parallelogram:
        return "parallelogram";
    case NodeShape::ParallelogramAlt:
        return "parallelogram-alt";
    case NodeShape::Trapezoid:
        return "trapezoid";
    case NodeShape::TrapezoidAlt:
        return "trapezoid-alt";
    case NodeShape::SmallCircle:
        return "small-circle";
    case NodeShape::FramedCircle:
        return "framed-circle";
    case NodeShape::Document:
        return "document";
    case NodeShape::TextOnly:
        return "text";
    }
    // Reached just for a value outside the enumerators. With no default case, compilers that check
    // switches can warn when a new shape is missing above.
    return "rect";
}

// Overlays the properties that are set in later. An unset one leaves the current value, so a
// property can be replaced this way but not cleared.
void StyleProps::apply(const StyleProps& later) {
    if (later.fill)
        fill = later.fill;
    if (later.stroke)
        stroke = later.stroke;
    if (later.color)
        color = later.color;
    if (later.stroke_width)
        stroke_width = later.stroke_width;
    if (later.dash)
        dash = later.dash;
}

// Reads "key:value" items separated by commas. Unknown keys and items without a colon are skipped
// without an error.
StyleProps parse_style_list(std::string_view text) {
    StyleProps props;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Commas inside parentheses belong to rgb(...) and the like.
        std::size_t end = pos;
        // In "fill:rgb(1,2,3),stroke:#333" the depth is 1 at the inner commas, so the first item
        // ends after the ')'. A stray ')' makes the depth negative, which still allows a split.
        int depth = 0;
        while (end < text.size() && (text[end] != ',' || depth > 0)) {
            if (text[end] == '(')
                ++depth;
            else if (text[end] == ')')
                --depth;
            ++end;
        }
        std::string_view item = trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (!item.empty() && item.back() == ';')
            item.remove_suffix(1);
        std::size_t colon = item.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view key = trim(item.substr(0, colon));
        std::string_view value = trim(item.substr(colon + 1));
        if (key == "fill")
            props.fill = parse_color(value);
        else if (key == "stroke")
            props.stroke = parse_color(value);
        else if (key == "color")
            props.color = parse_color(value);
        else if (key == "stroke-width") {
            // The number is read from the front and the rest is ignored, so "2px" gives 2. Widths
            // outside 0 to 50 are dropped and leave the property unset.
            double width = 0;
            auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), width);
            if (ec == std::errc{} && width >= 0 && width <= 50)
                props.stroke_width = width;
        } else if (key == "stroke-dasharray") {
            // Units and other characters are filtered out: "5px 5px" becomes "5 5". A value with
            // nothing to keep gives an empty string, which still counts as set.
            std::string dash;
            for (char c : value)
                if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == ' ' || c == ',')
                    dash += c;
            props.dash = dash;
        }
    }
    return props;
}

// The chart holds its own strings, so it may outlive the body.
std::variant<Flowchart, ParseError> parse_flowchart(std::string_view body, std::size_t offset) {
    return FlowchartParser(body, offset).run();
}

} // namespace mermaid
