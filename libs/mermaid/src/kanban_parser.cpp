/*
 * Turns the indented text after the keyword into a board of columns and cards, or into an error
 * with its line and column. The parser's run method walks the lines and uses indentation to choose
 * between column and card; item splits a line into id, text and metadata, and metadata reads the
 * key and value pairs. They report trouble through fail, which stores the error in m_error for run
 * to return. Positions come from pointers into the body, so views handed to fail must be slices of
 * it.
 */
#include "kanban_model.h"

#include "source_preamble.h"
#include "text_scan.h"

#include <cctype>

namespace mermaid {

namespace {

// Strips the outer blanks and then one pair of matching quotes. Blanks inside the quotes survive,
// and a lone quote stays because two characters are needed for a pair.
std::string unquote(std::string_view s) {
    s = trim(s);
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        s = s.substr(1, s.size() - 2);
    return std::string(s);
}

class KanbanParser {
public:
    KanbanParser(std::string_view body, std::size_t offset)
        : m_text(body)
        , m_pos(offset) {}

    std::variant<KanbanBoard, ParseError> run() {
        std::size_t end = line_end(m_pos);
        std::string_view header = m_text.substr(m_pos, end - m_pos);
        std::size_t word = 0;
        // The keyword ends at the first white space; anything but blanks after it on that line is
        // an error.
        while (word < header.size() && !std::isspace(static_cast<unsigned char>(header[word])))
            ++word;
        if (auto rest = trim(header.substr(word)); !rest.empty())
            return fail(rest, unexpected(rest) + ", expected a new line");
        m_pos = end;
        std::optional<std::size_t> column_indent;
        std::size_t items = 0;
        while (!m_error && m_pos < m_text.size()) {
            // At the top of the loop m_pos stands on the newline that ended the previous line, so
            // this steps over it.
            ++m_pos;
            end = line_end(m_pos);
            std::string_view raw = m_text.substr(m_pos, end - m_pos);
            m_pos = end;
            std::string_view line = trim(raw);
            if (line.empty() || line.starts_with("%%"))
                continue;
            // The indent is the number of bytes trimmed from the front, so a tab counts as one,
            // like a space.
            std::size_t indent = std::size_t(line.data() - raw.data());
            if (++items > kMaxNodes)
                return fail(line, "too many columns and cards (at most " +
                                      std::to_string(kMaxNodes) + ")");
            // The first item is a column whatever its indent, so a card finds a column to join. A
            // shallower line lowers the column level for what follows: indents 4, 6, 2, 4 give
            // column, card, column, card, the last 4 now being deeper than 2.
            if (!column_indent || indent <= *column_indent) {
                column_indent = column_indent ? std::min(*column_indent, indent) : indent;
                KanbanColumn column;
                KanbanCard parsed;
                if (!item(line, parsed))
                    break;
                // A column goes through the same item syntax as a card, but its metadata is
                // dropped after being checked.
                column.id = parsed.id;
                column.title = parsed.text;
                m_board.columns.push_back(std::move(column));
            } else {
                KanbanCard card;
                if (!item(line, card))
                    break;
                m_board.columns.back().cards.push_back(std::move(card));
            }
        }
        if (m_error)
            return *m_error;
        return std::move(m_board);
    }

private:
    std::size_t line_end(std::size_t from) const {
        std::size_t end = m_text.find('\n', from);
        return end == std::string_view::npos ? m_text.size() : end;
    }

    // Also accepts an empty view, as long as it points into m_text; callers use that to mark the
    // end of a line.
    ParseError fail(std::string_view at, std::string what) {
        auto [line, column] = line_and_column(m_text, std::size_t(at.data() - m_text.data()));
        m_error = ParseError{std::move(what), line, column};
        return *m_error;
    }

    // "id[text]@{ key: value, ... }", "[text]" or a bare "text".
    bool item(std::string_view line, KanbanCard& card) {
        std::string_view meta;
        if (std::size_t at = line.find("@{"); at != std::string_view::npos) {
            // Searching from the right lets a value contain a '}'. Text after that last brace is
            // ignored.
            std::size_t close = line.rfind('}');
            if (close == std::string_view::npos || close < at)
                return fail(line.substr(line.size()), "expected '}' to close the metadata"), false;
            meta = line.substr(at + 2, close - at - 2);
            line = trim(line.substr(0, at));
        }
        std::size_t open = line.find_first_of("[({");
        if (open == std::string_view::npos) {
            card.id = card.text = std::string(line);
        } else {
            static constexpr std::string_view kClose = "])}";
            char closing = kClose[std::string_view("[({").find(line[open])];
            std::size_t last = line.find_last_not_of(" \t");
            if (line[last] != closing)
                return fail(line.substr(last + 1),
                            "expected '" + std::string(1, closing) + "' to close the text"),
                       false;
            // Doubled brackets ("((text))") are shapes elsewhere; here they only wrap text.
            std::size_t start = open, stop = last;
            // For "a((Hi))" start and stop go from 1 and 6 to 2 and 5, leaving "Hi" between them.
            // The first test stops the two from crossing when nothing is left inside.
            while (start + 1 < stop && line[start + 1] == line[open] && line[stop - 1] == closing)
                ++start, --stop;
            card.id = std::string(trim(line.substr(0, open)));
            card.text = unquote(line.substr(start + 1, stop - start - 1));
            // A Markdown string ("`**bold** text`") loses its backticks; cards are Markdown.
            if (card.text.size() >= 2 && card.text.front() == '`' && card.text.back() == '`')
                card.text = card.text.substr(1, card.text.size() - 2);
            // The id is copied before entities are decoded, so it keeps the text as written.
            if (card.id.empty())
                card.id = card.text;
        }
        card.text = decode_entities(card.text);
        // The limit applies to the decoded text, in bytes and not characters.
        if (card.text.size() > kMaxLabelBytes)
            return fail(line, "the text is too long (at most " + std::to_string(kMaxLabelBytes) +
                                  " bytes)"),
                   false;
        return metadata(meta, card);
    }

    bool metadata(std::string_view meta, KanbanCard& card) {
        // A trailing comma is harmless, since blank remains end the loop.
        while (!trim(meta).empty()) {
            // Values may be quoted and hold commas.
            std::size_t colon = meta.find(':');
            if (colon == std::string_view::npos)
                return fail(trim(meta), unexpected(trim(meta)) + ", expected 'key: value'"), false;
            std::string_view key = trim(meta.substr(0, colon));
            std::string_view rest = meta.substr(colon + 1);
            std::size_t start = rest.find_first_not_of(" \t");
            std::size_t stop;
            if (start != std::string_view::npos && (rest[start] == '\'' || rest[start] == '"')) {
                stop = rest.find(rest[start], start + 1);
                if (stop == std::string_view::npos)
                    return fail(rest.substr(start), "expected a closing quote"), false;
                // The search for the comma starts at the closing quote, so in assigned: "Li, Ann",
                // ticket: 7 the value is Li, Ann and the ticket is read next.
                stop = rest.find(',', stop);
            } else {
                stop = rest.find(',');
            }
            std::string value = unquote(rest.substr(0, stop));
            // A repeated key overwrites the earlier value.
            if (key == "assigned")
                card.assigned = value;
            else if (key == "ticket")
                card.ticket = value;
            else if (key == "priority")
                card.priority = value;
            // Other keys (icons, labels) are accepted and not drawn.
            meta = stop == std::string_view::npos ? std::string_view() : rest.substr(stop + 1);
        }
        return true;
    }

    // A view, so the body must outlive the parser; the finished board holds its own strings.
    std::string_view m_text;
    std::size_t m_pos;
    KanbanBoard m_board;
    std::optional<ParseError> m_error;
};

} // namespace

std::variant<KanbanBoard, ParseError> parse_kanban(std::string_view body, std::size_t offset) {
    return KanbanParser(body, offset).run();
}

} // namespace mermaid
