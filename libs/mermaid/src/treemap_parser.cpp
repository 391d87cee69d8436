/*
 * Reads the indented lines of a treemap into a flat list of nodes linked by index, plus a title
 * and the classDef styles. The parser's run cuts the body into lines and hands each one, trimmed,
 * with its indentation to statement, which stores a title or class or hangs a node on the tree.
 * Parents are found through m_stack, the chain of open ancestors, so lines have to be handled in
 * text order. An error does not throw: fail records it in m_error, and run stops after that line
 * and returns it in place of the diagram.
 */
#include "treemap_parser.h"

#include "source_preamble.h"
#include "text_scan.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace mermaid {

// Only fields set in `other` overwrite, so several classDef lines for one class add up: fill:#f00
// and then stroke:#000 gives both, while a later fill replaces the earlier one.
void TreemapStyle::apply(const TreemapStyle& other) {
    if (other.fill)
        fill = other.fill;
    if (other.stroke)
        stroke = other.stroke;
    if (other.color)
        color = other.color;
    if (other.stroke_width)
        stroke_width = other.stroke_width;
}

namespace {

// The cast matters because std::isspace is undefined for negative values, which a plain char can
// have in UTF-8 text.
bool is_space(char c) {
    return std::isspace(static_cast<unsigned char>(c));
}

class TreemapParser {
public:
    TreemapParser(std::string_view body, std::size_t offset)
        : m_body(body)
        , m_pos(offset) {}

    std::variant<TreemapDiagram, ParseError> run() {
        std::size_t end = line_end(m_pos);
        // Skips the rest of the keyword's line. At each loop test m_pos is on a newline or at the
        // end of the body, so the increment steps over the newline.
        m_pos = end;
        while (!m_error && m_pos < m_body.size()) {
            ++m_pos;
            end = line_end(m_pos);
            std::string_view raw = m_body.substr(m_pos, end - m_pos);
            std::string_view line = trim(raw);
            if (line.ends_with(';'))
                line = trim(line.substr(0, line.size() - 1));
            // Indentation has to be measured on raw, as trimming has removed it from line.
            if (!line.empty() && !line.starts_with("%%"))
                statement(line, indentation(raw));
            m_pos = end;
        }
        if (m_error)
            return *m_error;
        // Moves the diagram out, so a parser object serves for one run.
        return std::move(m_diagram);
    }

private:
    // A tab adds 4 wherever it stands, so a tab and two spaces make 6.
    static std::size_t indentation(std::string_view raw) {
        std::size_t width = 0;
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

    std::size_t line_end(std::size_t from) const {
        std::size_t end = m_body.find('\n', from);
        return end == std::string_view::npos ? m_body.size() : end;
    }

    // `at` must be a view into m_body, because its address gives the position. A later error does
    // not replace the first.
    void fail(std::string_view at, std::string what) {
        if (m_error)
            return;
        auto [line, column] = line_and_column(m_body, at.data() - m_body.data());
        m_error = ParseError{std::move(what), line, column};
    }

    void class_def(std::string_view rest) {
        rest = trim(rest);
        std::size_t n = 0;
        while (n < rest.size() && !is_space(rest[n]))
            ++n;
        if (n == 0)
            return fail(rest, "unexpected end of line, expected a class name");
        std::string name(rest.substr(0, n));
        std::string_view s = trim(rest.substr(n));
        // Filled apart and merged after the loop, so a line with a bad item changes no class.
        TreemapStyle style;
        while (!s.empty()) {
            std::size_t comma = s.find(',');
            std::string_view item = trim(s.substr(0, comma));
            s = comma == std::string_view::npos ? std::string_view{} : s.substr(comma + 1);
            if (item.empty())
                continue;
            std::size_t colon = item.find(':');
            if (colon == std::string_view::npos)
                return fail(item, unexpected(item) + ", expected a style such as fill:#f96");
            std::string_view key = trim(item.substr(0, colon));
            std::string_view value = trim(item.substr(colon + 1));
            if (key == "stroke-width") {
                std::string_view digits =
                    value.ends_with("px") ? value.substr(0, value.size() - 2) : value;
                double width = 0;
                auto [ptr, ec] =
                    std::from_chars(digits.data(), digits.data() + digits.size(), width);
                // A width that does not parse or lies outside 0 to 100 leaves the field unset
                // without an error.
                if (ec == std::errc() && std::isfinite(width) && width >= 0 && width <= 100)
                    style.stroke_width = width;
                continue;
            }
            auto color = parse_color(value);
            if (!color)
                continue; // styles we do not draw are accepted and ignored
            if (key == "fill")
                style.fill = color;
            else if (key == "stroke")
                style.stroke = color;
            else if (key == "color")
                style.color = color;
        }
        m_diagram.classes[name].apply(style);
    }

    void statement(std::string_view line, std::size_t indent) {
        // These tests come before the node syntax, so a node called "title page" must be quoted.
        if (line.starts_with("title") && (line.size() == 5 || is_space(line[5])))
            return void(m_diagram.title = std::string(trim(line.substr(5))));
        if (line.starts_with("accTitle") || line.starts_with("accDescr"))
            return;
        if (line.starts_with("classDef") && line.size() > 8 && is_space(line[8]))
            return class_def(line.substr(8));

        TreemapNode node;
        std::string_view s = line;
        // A quoted name may hold colons and the other kind of quote, but there is no escape for
        // its own. Reading the front is valid because run skips blank lines.
        if (s.front() == '"' || s.front() == '\'') {
            char quote = s.front();
            std::size_t close = s.find(quote, 1);
            if (close == std::string_view::npos)
                return fail(s, "unterminated name, expected " + std::string(1, quote));
            node.name = std::string(s.substr(1, close - 1));
            s.remove_prefix(close + 1);
        } else {
            // The colon stays in s, since the tests below look for it.
            std::size_t n = s.find_first_of(":");
            node.name = std::string(trim(s.substr(0, n)));
            s = n == std::string_view::npos ? std::string_view{} : s.substr(n);
        }
        s = trim(s);
        // Has to be tested before the single colon, which it also starts with. The class name
        // stops at a colon, so "A":::big: 12 gives class big and value 12; "A": 12:::big gives the
        // same through the split further down.
        if (s.starts_with(":::")) {
            std::size_t n = 3;
            while (n < s.size() && !is_space(s[n]) && s[n] != ':')
                ++n;
            node.class_name = std::string(s.substr(3, n - 3));
            s = trim(s.substr(n));
        }
        if (!s.empty() && s.front() == ':') {
            std::string_view digits = trim(s.substr(1));
            if (std::size_t cls = digits.find(":::"); cls != std::string_view::npos) {
                node.class_name = std::string(trim(digits.substr(cls + 3)));
                digits = trim(digits.substr(0, cls));
            }
            // Commas are dropped as digit separators: 1,234.5 is read as 1234.5.
            std::string cleaned;
            for (char c : digits)
                if (c != ',')
                    cleaned += c;
            double value = 0;
            auto [ptr, ec] =
                std::from_chars(cleaned.data(), cleaned.data() + cleaned.size(), value);
            // Requiring ptr at the end refuses "12px"; a colon with nothing after it fails through
            // ec.
            if (ec != std::errc() || ptr != cleaned.data() + cleaned.size() ||
                !std::isfinite(value) || value < 0)
                return fail(digits, unexpected(digits) + ", expected a value of 0 or more");
            node.value = value;
            s = {};
        }
        // Whatever is left in s fits no form, such as the 12 in "A" 12.
        if (!s.empty())
            return fail(s, unexpected(s) + ", expected ':' and a value, or end of line");
        if (node.name.empty())
            return fail(line, unexpected(line) + ", expected a quoted name");
        if (m_diagram.nodes.size() >= kMaxTreemapNodes)
            return fail(line, "too many nodes (at most " + std::to_string(kMaxTreemapNodes) + ")");

        // The parent is the nearest earlier node indented less.
        while (!m_stack.empty() && m_stack.back().first >= indent)
            m_stack.pop_back();
        // The place the node will take once it is pushed below. Popping equal indentation as well
        // makes siblings and keeps the stack strictly rising: lines indented by 0, 4 and 2 make
        // the second and third both children of the first.
        const std::size_t index = m_diagram.nodes.size();
        if (m_stack.empty()) {
            node.depth = 1;
            m_diagram.roots.push_back(index);
        } else {
            // This reference is valid only until the node list grows, so the parent must be
            // updated before the push_back below.
            TreemapNode& parent = m_diagram.nodes[m_stack.back().second];
            node.parent = m_stack.back().second;
            node.depth = parent.depth + 1;
            // The limit also bounds the recursion in the treemap layout, which goes one call
            // deeper per level.
            if (node.depth > kMaxTreemapDepth)
                return fail(line, "the hierarchy is too deep (at most " +
                                      std::to_string(kMaxTreemapDepth) + " levels)");
            parent.children.push_back(index);
        }
        m_stack.emplace_back(indent, index);
        m_diagram.nodes.push_back(std::move(node));
    }

    std::string_view m_body;
    std::size_t m_pos;
    TreemapDiagram m_diagram;
    std::vector<std::pair<std::size_t, std::size_t>> m_stack; // indentation, node
    std::optional<ParseError> m_error;
};

} // namespace

// offset may be anywhere on the keyword's line, since parsing starts by looking for that line's
// end. Names are copied, so the diagram does not need body afterwards.
std::variant<TreemapDiagram, ParseError> parse_treemap(std::string_view body, std::size_t offset) {
    return TreemapParser(body, offset).run();
}

} // namespace mermaid
