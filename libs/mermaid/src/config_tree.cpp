/*
 * Reads settings from two notations into a ConfigTree and looks them up by dotted path. JsonReader
 * is a recursive descent parser whose methods share one cursor, m_pos, that only moves forward; a
 * false return ends the parse and is passed straight up. The YAML reader works line by line and
 * hands a value that starts with a brace to the JSON parser. Leaves are stored as text and
 * converted at lookup, where a value that does not convert counts as absent.
 */
#include "config_tree.h"

#include "text_scan.h"

#include <cctype>
#include <charconv>
#include <vector>

namespace mermaid {

namespace {

// Bounds the recursion between value, object and array, so deeply nested input fails instead of
// exhausting the stack.
constexpr int kMaxJsonDepth = 32;

class JsonReader {
public:
    explicit JsonReader(std::string_view text)
        : m_text(text) {}

    // Reads one value at the cursor into `out`, which should be empty, since quoted text is
    // appended to its scalar. The outermost value has depth 0, so depth 32 is still read and 33
    // fails.
    bool value(ConfigTree& out, int depth) {
        if (depth > kMaxJsonDepth)
            return false;
        skip_space();
        if (m_pos >= m_text.size())
            return false;
        char c = m_text[m_pos];
        if (c == '{')
            return object(out, depth);
        if (c == '[')
            return array(out, depth);
        if (c == '"' || c == '\'')
            return quoted(out.scalar);
        // A bare value runs to the next comma or closing bracket and may contain spaces: {a: 1 2}
        // stores "1 2". An empty one, as in {a:}, is an error.
        std::size_t start = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] != ',' && m_text[m_pos] != '}' &&
               m_text[m_pos] != ']')
            ++m_pos;
        out.scalar = std::string(trim(m_text.substr(start, m_pos - start)));
        return !out.scalar.empty();
    }

    bool at_end() {
        skip_space();
        return m_pos >= m_text.size();
    }

private:
    // Entered with the cursor on the opening brace; on success it is left just past the closing
    // one.
    bool object(ConfigTree& out, int depth) {
        ++m_pos;
        for (;;) {
            skip_space();
            if (m_pos >= m_text.size())
                return false;
            if (m_text[m_pos] == '}') {
                ++m_pos;
                return true;
            }
            std::string key;
            if (m_text[m_pos] == '"' || m_text[m_pos] == '\'') {
                if (!quoted(key))
                    return false;
            } else {
                std::size_t start = m_pos;
                while (m_pos < m_text.size() &&
                       (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) ||
                        m_text[m_pos] == '_' || m_text[m_pos] == '-'))
                    ++m_pos;
                key = std::string(m_text.substr(start, m_pos - start));
                if (key.empty())
                    return false;
            }
            skip_space();
            if (m_pos >= m_text.size() || m_text[m_pos] != ':')
                return false;
            ++m_pos;
            ConfigTree child;
            if (!value(child, depth + 1))
                return false;
            // A repeated key replaces the earlier child with its whole subtree; the two are not
            // merged.
            out.children[key] = std::move(child);
            skip_space();
            // The comma is optional, so a trailing comma before the closing brace is accepted.
            if (m_pos < m_text.size() && m_text[m_pos] == ',')
                ++m_pos;
        }
    }

    // Arrays are kept as maps keyed "0", "1", ...; nothing we read needs more.
    bool array(ConfigTree& out, int depth) {
        ++m_pos;
        for (int index = 0;; ++index) {
            skip_space();
            if (m_pos >= m_text.size())
                return false;
            if (m_text[m_pos] == ']') {
                ++m_pos;
                return true;
            }
            ConfigTree child;
            if (!value(child, depth + 1))
                return false;
            out.children[std::to_string(index)] = std::move(child);
            skip_space();
            if (m_pos < m_text.size() && m_text[m_pos] == ',')
                ++m_pos;
        }
    }

    // Expects the cursor on the opening quote, and only the same quote character ends the text. A
    // backslash is dropped and the character after it kept as it is, so 'it\'s' gives it's. Text
    // without a closing quote fails.
    bool quoted(std::string& out) {
        char quote = m_text[m_pos++];
        while (m_pos < m_text.size() && m_text[m_pos] != quote) {
            if (m_text[m_pos] == '\\' && m_pos + 1 < m_text.size())
                ++m_pos;
            out += m_text[m_pos++];
        }
        if (m_pos >= m_text.size())
            return false;
        ++m_pos;
        return true;
    }

    void skip_space() {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

std::string unquote(std::string_view s) {
    s = trim(s);
    // The size check stops a lone quote character from counting as both the opening and the
    // closing one.
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return std::string(s.substr(1, s.size() - 2));
    return std::string(s);
}

} // namespace

// Follows one key per dot: "a.b" looks up a, then b inside it. An empty path returns this node,
// and a missing key at any step returns null. The pointer refers into the tree and is valid only
// while that node exists.
const ConfigTree* ConfigTree::find(std::string_view dotted_path) const {
    const ConfigTree* node = this;
    while (!dotted_path.empty()) {
        std::size_t dot = dotted_path.find('.');
        std::string key(dotted_path.substr(0, dot));
        auto it = node->children.find(key);
        if (it == node->children.end())
            return nullptr;
        node = &it->second;
        dotted_path =
            dot == std::string_view::npos ? std::string_view{} : dotted_path.substr(dot + 1);
    }
    return node;
}

std::optional<std::string> ConfigTree::text(std::string_view dotted_path) const {
    const ConfigTree* node = find(dotted_path);
    // A node with children is a map and has no text, and an empty scalar counts as not set.
    if (!node || !node->children.empty() || node->scalar.empty())
        return std::nullopt;
    return node->scalar;
}

std::optional<double> ConfigTree::number(std::string_view dotted_path) const {
    auto value = text(dotted_path);
    if (!value)
        return std::nullopt;
    double result = 0;
    auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), result);
    // The whole text must be a number, so "16px" gives nothing and not 16.
    if (ec != std::errc{} || end != value->data() + value->size())
        return std::nullopt;
    return result;
}

std::optional<bool> ConfigTree::flag(std::string_view dotted_path) const {
    // Only the exact lower-case words match; an absent value equals neither and falls through to
    // nothing.
    auto value = text(dotted_path);
    if (value == "true")
        return true;
    if (value == "false")
        return false;
    return std::nullopt;
}

// Merges key by key, creating nodes that are missing here. Keys that `other` lacks keep their
// values, and an empty scalar in `other` does not erase one.
void ConfigTree::merge(const ConfigTree& other) {
    if (!other.scalar.empty())
        scalar = other.scalar;
    for (const auto& [key, child] : other.children)
        children[key].merge(child);
}

std::optional<ConfigTree> parse_json_config(std::string_view text) {
    JsonReader reader(text);
    ConfigTree tree;
    // Rejects a failed parse, text left over after the value, and a top level that is plain text
    // instead of a container.
    if (!reader.value(tree, 0) || !reader.at_end() || !tree.scalar.empty())
        return std::nullopt;
    return tree;
}

ConfigTree parse_yaml_config(std::string_view text) {
    ConfigTree root;
    // Stack of (indent, node) for the maps that are open.
    std::vector<std::pair<int, ConfigTree*>> open{{-1, &root}};
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::string_view content = trim(line);
        if (content.empty() || content.front() == '#')
            continue;
        // Blank lines are already skipped, so the search finds a character. A tab counts as one
        // column, like a space.
        int indent = static_cast<int>(line.find_first_not_of(" \t"));
        std::size_t colon = content.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string key = unquote(content.substr(0, colon));
        std::string_view rest = trim(content.substr(colon + 1));
        // Closes maps that are not shallower than this line. After "a:" at indent 0, "b: 1" at
        // indent 2 leaves a open and lands inside it; a following "c: 2" at indent 0 closes a and
        // lands in the root.
        while (open.size() > 1 && open.back().first >= indent)
            open.pop_back();
        ConfigTree& child = open.back().second->children[key];
        // A key without a value opens a map, and only lines indented deeper than the key go into
        // it.
        if (rest.empty()) {
            open.emplace_back(indent, &child);
        } else if (rest.front() == '{') {
            // If the inline map does not parse, the key stays in the tree without a value and
            // reading goes on.
            if (auto inline_map = parse_json_config(rest))
                child.merge(*inline_map);
        } else {
            // A comment needs a space before its "#", so a value such as #ff0000 is kept whole.
            std::size_t comment = rest.find(" #");
            if (rest.front() != '"' && rest.front() != '\'' && comment != std::string_view::npos)
                rest = trim(rest.substr(0, comment));
            child.scalar = unquote(rest);
        }
        if (end == text.size())
            break;
    }
    return root;
}

} // namespace mermaid
