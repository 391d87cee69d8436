/*
 * Reads an indented outline into a flat list of nodes linked by index. parse_mindmap goes line by
 * line: blank lines and %% comments are skipped, icon and class lines add to the node before them,
 * and other lines become a node whose parent follows from the indentation. The root is at index 0,
 * and a parent always precedes its children in the list. The first error ends the parse and is
 * reported by line and column.
 */
#include "mindmap_diagram.h"

#include "source_preamble.h"
#include "text_scan.h"

#include <array>
#include <cctype>

namespace mermaid {

namespace {

struct Delimiter {
    std::string_view open, close;
    MindmapShape shape;
};

// Longest openers first, so that "((" is not read as "(".
constexpr std::array<Delimiter, 6> kDelimiters = {{
    {"((", "))", MindmapShape::Circle},
    {"))", "((", MindmapShape::Bang},
    {"{{", "}}", MindmapShape::Hexagon},
    {")", "(", MindmapShape::Cloud},
    {"(", ")", MindmapShape::Rounded},
    {"[", "]", MindmapShape::Square},
}};

// A tab adds four columns wherever it stands, not up to the next tab stop, so a blank and a tab
// make 5.
int indentation(std::string_view raw) {
    int width = 0;
    for (char c : raw) {
        if (c == ' ')
            ++width;
        else if (c == '\t')
            width += 4;
        else
            break;
    }
    return width;
}

} // namespace

std::variant<Mindmap, ParseError> parse_mindmap(std::string_view body, std::size_t offset) {
    Mindmap map;
    auto fail = [&](std::size_t at, std::string what) {
        auto [line, column] = line_and_column(body, at);
        return ParseError{std::move(what), line, column};
    };
    std::size_t end = body.find('\n', offset);
    if (end == std::string_view::npos)
        end = body.size();
    // Steps over a keyword of seven characters, so offset must point at one that long on this
    // line; anything but blanks after it is refused.
    std::string_view header = trim(body.substr(offset + 7, end - offset - 7));
    if (!header.empty())
        return fail(offset + 8, unexpected(header) + ", expected a new line");
    // Grows together with map.nodes, so that indents[i] belongs to nodes[i].
    std::vector<int> indents; // of each node
    for (std::size_t pos = end; pos < body.size();) {
        std::size_t start = pos + 1;
        end = body.find('\n', start);
        if (end == std::string_view::npos)
            end = body.size();
        pos = end;
        std::string_view raw = body.substr(start, end - start);
        std::string_view line = trim(raw);
        if (line.empty() || line.starts_with("%%"))
            continue;
        // trim gives a view into body, so the distance between the pointers is the offset.
        std::size_t at = static_cast<std::size_t>(line.data() - body.data());
        if (line.starts_with("::icon(")) {
            if (map.nodes.empty())
                return fail(at, "unexpected icon before the root node");
            if (!line.ends_with(")"))
                return fail(at + line.size(),
                            "unexpected end of line, expected ')' to close the icon");
            // The two tests above guarantee at least 8 characters, so the length can't wrap;
            // ::icon(ab) has 10 and leaves 2.
            map.nodes.back().icon = std::string(line.substr(7, line.size() - 8));
            continue;
        }
        if (line.starts_with(":::")) {
            if (map.nodes.empty())
                return fail(at, "unexpected class before the root node");
            std::string_view names = trim(line.substr(3));
            while (!names.empty()) {
                std::size_t sp = names.find_first_of(" \t");
                map.nodes.back().classes.emplace_back(names.substr(0, sp));
                if (sp == std::string_view::npos)
                    break;
                names = trim(names.substr(sp));
            }
            continue;
        }

        MindmapNode node;
        node.line = line_and_column(body, at).first;
        // An id, then text in the shape's delimiters; or bare text.
        std::size_t open = line.find_first_of("([{)");
        // A lone { is ordinary text, and since only the first mark counts, the whole line is then
        // bare text.
        if (open != std::string_view::npos && line[open] == '{' &&
            !line.substr(open).starts_with("{{"))
            open = std::string_view::npos;
        if (open == std::string_view::npos) {
            node.text = std::string(line);
        } else {
            // Can't stay null: each character searched for above opens an entry, and { gets here
            // only when doubled.
            const Delimiter* found = nullptr;
            for (const Delimiter& d : kDelimiters)
                if (line.substr(open).starts_with(d.open)) {
                    found = &d;
                    break;
                }
            std::string_view inner = line.substr(open + found->open.size());
            if (!inner.ends_with(found->close) || inner.size() < found->close.size())
                return fail(at + line.size(), "unexpected end of line, expected '" +
                                                  std::string(found->close) +
                                                  "' to close the node text");
            inner.remove_suffix(found->close.size());
            node.shape = found->shape;
            node.id = std::string(trim(line.substr(0, open)));
            inner = trim(inner);
            if (inner.size() >= 2 && inner.front() == '"' && inner.back() == '"') {
                inner = inner.substr(1, inner.size() - 2);
                // Backticks mean Markdown only inside quotes; the size tests keep a single mark
                // from counting as both ends.
                if (inner.size() >= 2 && inner.front() == '`' && inner.back() == '`') {
                    inner = inner.substr(1, inner.size() - 2);
                    node.markdown = true;
                }
            }
            node.text = std::string(inner);
        }
        if (node.id.empty())
            node.id = node.text;

        int indent = indentation(raw);
        if (map.nodes.empty()) {
            map.nodes.push_back(std::move(node));
            indents.push_back(indent);
            continue;
        }
        // Refusing this here makes the root a valid last resort for the parent search below.
        if (indent <= indents[0])
            return fail(at, "a mind map has one root: " + quote_token(line) +
                                " must be indented below the root on line " +
                                std::to_string(map.nodes[0].line));
        // The parent is the nearest node above with less indentation.
        int parent = int(map.nodes.size()) - 1;
        // Climbing by parent passes over whole subtrees. With indents 0, 2, 6 and a new line at 4,
        // it starts at 6, moves to 2 and stops there.
        while (parent > 0 && indents[std::size_t(parent)] >= indent)
            parent = map.nodes[std::size_t(parent)].parent;
        MindmapNode& p = map.nodes[std::size_t(parent)];
        node.parent = parent;
        node.depth = p.depth + 1;
        // Children of the root are numbered 0, 1, 2 in order of arrival; deeper nodes inherit the
        // number.
        node.branch = parent == 0 ? int(p.children.size()) : p.branch;
        // The layout recurses once per level, so this bounds its stack use too.
        if (node.depth > kMaxMindmapDepth)
            return fail(at, "the mind map is nested too deeply (at most " +
                                std::to_string(kMaxMindmapDepth) + " levels)");
        if (map.nodes.size() >= kMaxMindmapNodes)
            return fail(at, "too many nodes (at most " + std::to_string(kMaxMindmapNodes) + ")");
        // Last use of p: the push_back on nodes may move them and leave the reference dangling.
        // The index stored is the one the new node is about to get.
        p.children.push_back(map.nodes.size());
        map.nodes.push_back(std::move(node));
        indents.push_back(indent);
    }
    if (map.nodes.empty())
        return fail(body.size(), "unexpected end of text, expected the root node");
    return map;
}

} // namespace mermaid
