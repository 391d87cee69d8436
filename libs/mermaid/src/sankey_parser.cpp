/*
 * Reads source,target,value lines into a list of node names and links that refer to them by index.
 * The text is taken line by line, each record is split into three fields and checked, and only
 * then are its names registered and its link stored. All the pieces handed around are views into
 * the original body, which lets an error be located from a pointer alone. The first error ends the
 * parse and is returned in place of the diagram.
 */
#include "sankey_parser.h"

#include "source_preamble.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>

namespace mermaid {

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_space(s.back()))
        s.remove_suffix(1);
    return s;
}

class SankeyParser {
public:
    SankeyParser(std::string_view body, std::size_t offset)
        : m_body(body)
        , m_pos(offset) {}

    // The rest of the line at the starting offset is skipped, so records begin on the next line.
    // Blank lines and those starting with %% are passed over.
    std::variant<SankeyDiagram, ParseError> run() {
        std::size_t end = line_end(m_pos);
        m_pos = end;
        while (!m_error && m_pos < m_body.size()) {
            ++m_pos;
            end = line_end(m_pos);
            std::string_view line = trim(m_body.substr(m_pos, end - m_pos));
            if (!line.empty() && !line.starts_with("%%"))
                record(line);
            m_pos = end;
        }
        if (m_error)
            return *m_error;
        return std::move(m_diagram);
    }

private:
    std::size_t line_end(std::size_t from) const {
        std::size_t end = m_body.find('\n', from);
        return end == std::string_view::npos ? m_body.size() : end;
    }

    // `at` has to be a view into the body, even when empty, since its address gives the line and
    // column. Later errors do not replace the first.
    void fail(std::string_view at, std::string what) {
        if (m_error)
            return;
        auto [line, column] = line_and_column(m_body, at.data() - m_body.data());
        m_error = ParseError{std::move(what), line, column};
    }

    // One field; advances `s` to the comma after it (or the end).
    std::optional<std::string> field(std::string_view& s) {
        s = trim(s);
        std::string out;
        if (!s.empty() && s.front() == '"') {
            std::size_t i = 1;
            for (;; ++i) {
                if (i >= s.size()) {
                    fail(s, "unterminated quoted field, expected '\"'");
                    return std::nullopt;
                }
                if (s[i] == '"') {
                    // A doubled quote stands for one quote character, so "a ""b""" reads as a "b".
                    // Spaces inside the quotes are kept, and since lines are split beforehand, a
                    // quoted field cannot span two of them.
                    if (i + 1 < s.size() && s[i + 1] == '"') {
                        out += '"';
                        ++i;
                        continue;
                    }
                    break;
                }
                out += s[i];
            }
            s.remove_prefix(i + 1);
            s = trim(s);
            if (!s.empty() && s.front() != ',') {
                fail(s, unexpected(s.substr(0, 1)) + ", expected ','");
                return std::nullopt;
            }
            return out;
        }
        std::size_t comma = s.find(',');
        out = std::string(trim(s.substr(0, comma)));
        // Without a comma the rest becomes an empty view at the end of the line, not a default
        // one, so that errors can still be located.
        s = comma == std::string_view::npos ? s.substr(s.size()) : s.substr(comma);
        return out;
    }

    // The index is taken before the name is added, so the map and the list stay in step. A known
    // name keeps its first index.
    std::size_t node(const std::string& name) {
        auto [it, added] = m_index.emplace(name, m_diagram.nodes.size());
        if (added)
            m_diagram.nodes.push_back(name);
        return it->second;
    }

    void record(std::string_view line) {
        std::string_view s = line;
        std::string fields[3];
        for (int i = 0; i < 3; ++i) {
            // Remembered before the field is consumed, so that an empty one is reported where it
            // should have stood.
            std::string_view at = trim(s);
            auto value = field(s);
            if (!value)
                return;
            if (value->empty())
                return fail(at, i == 2 ? "unexpected end of line, expected a value"
                                       : "empty node name, expected source,target,value");
            fields[i] = std::move(*value);
            if (i < 2) {
                if (s.empty() || s.front() != ',')
                    return fail(s, unexpected(s.substr(0, 1)) +
                                       ", expected ',' (lines are source,target,value)");
                s.remove_prefix(1);
            }
        }
        // Catches a fourth field, such as the 000 left over when a value is written as 1,000.
        if (!trim(s).empty())
            return fail(s, unexpected(trim(s)) + ", expected end of line after the value");
        double value = 0;
        const std::string& text = fields[2];
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The number must use up the whole field, so 5kg is rejected. The parser also accepts inf
        // and nan, which the finite check turns away; zero is allowed.
        if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(value) ||
            value < 0)
            return fail(line, unexpected(text) + ", expected a value of 0 or more");
        if (m_diagram.links.size() >= kMaxSankeyLinks)
            return fail(line, "too many flows (at most " + std::to_string(kMaxSankeyLinks) + ")");
        // The source is registered before the target, which gives the order of first appearance.
        std::size_t source = node(fields[0]);
        std::size_t target = node(fields[1]);
        m_diagram.links.push_back({source, target, value});
    }

    std::string_view m_body;
    std::size_t m_pos;
    SankeyDiagram m_diagram;
    std::map<std::string, std::size_t, std::less<>> m_index;
    std::optional<ParseError> m_error;
};

} // namespace

std::variant<SankeyDiagram, ParseError> parse_sankey(std::string_view body, std::size_t offset) {
    return SankeyParser(body, offset).run();
}

} // namespace mermaid
