/*
 * Separates a diagram's source into configuration, title and header keyword. All steps share one
 * copy of the text, in which front matter and directives are read and then overwritten with
 * spaces, so offsets and line numbers stay those of the input after any byte order mark.
 * read_preamble must blank both before it looks for the keyword, or their text would be taken for
 * the first statement.
 */
#include "source_preamble.h"

#include "text_scan.h"

#include <cctype>

namespace mermaid {

namespace {

// Works on the half-open range [from, to) and stops at the end of the text.
void blank(std::string& text, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to && i < text.size(); ++i)
        if (text[i] != '\n')
            text[i] = ' ';
}

// Front matter: the first non-blank line is "---", closed by another "---" line.
void read_front_matter(Preamble& preamble) {
    std::string& body = preamble.body;
    std::size_t pos = 0;
    while (pos < body.size()) {
        std::size_t end = body.find('\n', pos);
        std::string_view line(body.data() + pos,
                              (end == std::string::npos ? body.size() : end) - pos);
        if (!trim(line).empty())
            break;
        if (end == std::string::npos)
            return;
        pos = end + 1;
    }
    // Returns the trimmed line at `at` and sets `next` to the start of the following one, or to
    // the body's size after the last, which ends the loop below.
    auto line_at = [&](std::size_t at, std::size_t& next) {
        std::size_t end = body.find('\n', at);
        next = end == std::string::npos ? body.size() : end + 1;
        return trim(std::string_view(body.data() + at,
                                     (end == std::string::npos ? body.size() : end) - at));
    };
    std::size_t next = 0;
    if (pos >= body.size() || line_at(pos, next) != "---")
        return;
    std::size_t start = pos;
    std::size_t content_start = next;
    // If no closing line turns up, nothing is read or blanked.
    for (std::size_t at = next; at < body.size(); at = next) {
        if (line_at(at, next) == "---") {
            // The view points into `body`, so the parsing has to come before the blanking.
            ConfigTree yaml =
                parse_yaml_config(std::string_view(body).substr(content_start, at - content_start));
            if (auto title = yaml.text("title"))
                preamble.title = *title;
            if (const ConfigTree* config = yaml.find("config"))
                preamble.config.merge(*config);
            blank(body, start, next);
            return;
        }
    }
}

// %%{init: {...}}%% anywhere; other directives are dropped without failing.
void read_directives(Preamble& preamble) {
    std::string& body = preamble.body;
    std::size_t pos = 0;
    while ((pos = body.find("%%{", pos)) != std::string::npos) {
        std::size_t close = body.find("}%%", pos + 3);
        if (close == std::string::npos)
            return;
        std::string_view inner = trim(std::string_view(body).substr(pos + 3, close - pos - 3));
        // The longer name is tried first: "initialize" also starts with "init", which would leave
        // "ialize" in front of the colon.
        for (std::string_view name : {"initialize", "init"}) {
            if (inner.starts_with(name)) {
                std::string_view rest = trim(inner.substr(name.size()));
                if (!rest.empty() && rest.front() == ':')
                    if (auto json = parse_json_config(trim(rest.substr(1))))
                        preamble.config.merge(*json);
                break;
            }
        }
        // `inner` points into these bytes, so they are wiped only after the merge.
        blank(body, pos, close + 3);
        pos = close + 3;
    }
}

} // namespace

Preamble read_preamble(std::string_view text) {
    Preamble preamble;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    preamble.body = std::string(text);
    read_front_matter(preamble);
    read_directives(preamble);
    // A title directly in the front matter wins over one in the configuration.
    if (auto title = preamble.config.text("title"); title && !preamble.title)
        preamble.title = title;

    const std::string& body = preamble.body;
    std::size_t pos = 0;
    int line = 1;
    while (pos < body.size()) {
        std::size_t end = body.find('\n', pos);
        if (end == std::string::npos)
            end = body.size();
        std::string_view content = trim(std::string_view(body).substr(pos, end - pos));
        if (!content.empty() && !content.starts_with("%%")) {
            std::size_t first = body.find_first_not_of(" \t\r", pos);
            std::size_t word_end = first;
            // A separator may follow directly, so "sequenceDiagram;" still gives
            // "sequenceDiagram".
            while (word_end < end && !std::isspace(static_cast<unsigned char>(body[word_end])) &&
                   body[word_end] != ';' && body[word_end] != ':')
                ++word_end;
            preamble.keyword = body.substr(first, word_end - first);
            preamble.keyword_offset = first;
            preamble.keyword_line = line;
            break;
        }
        pos = end + 1;
        ++line;
    }
    return preamble;
}

// An offset past the end gives the position just after the last byte.
std::pair<int, int> line_and_column(std::string_view text, std::size_t offset) {
    int line = 1;
    int column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

} // namespace mermaid
