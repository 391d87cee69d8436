/*
 * Turns the text of a timeline into a TimelineDiagram, or stops at the first error with its line
 * and column. One pass checks what follows the keyword on its own line, then sorts each later line
 * into a skipped line, a title, a section, or a period with events. State carries over between
 * lines: a new period joins the section opened last, and events join the last period in the list.
 */
#include "text_scan.h"
#include "timeline_diagram.h"

#include "source_preamble.h"

#include <cctype>

namespace mermaid {

namespace {

// The word must end the line or be followed by whitespace, so "sections : a" is read as a period.
bool starts_with_word(std::string_view line, std::string_view word) {
    return line.starts_with(word) && (line.size() == word.size() ||
                                      std::isspace(static_cast<unsigned char>(line[word.size()])));
}

} // namespace

std::variant<TimelineDiagram, ParseError> parse_timeline(std::string_view body,
                                                         std::size_t offset) {
    TimelineDiagram diagram;
    auto fail = [&](std::size_t at, std::string what) {
        auto [line, column] = line_and_column(body, at);
        return ParseError{std::move(what), line, column};
    };
    std::size_t end = body.find('\n', offset);
    if (end == std::string_view::npos)
        end = body.size();
    // The 8 is the length of the keyword, which the caller must have found at offset.
    std::string_view header = trim(body.substr(offset + 8, end - offset - 8));
    if (!header.empty() && header != "LR" && header != "TD")
        return fail(offset + 9, unexpected(header) + ", expected a new line");
    std::size_t items = 0;
    for (std::size_t pos = end; pos < body.size();) {
        std::size_t start = pos + 1;
        end = body.find('\n', start);
        if (end == std::string_view::npos)
            end = body.size();
        // Moves on before any `continue`, or a skipped line would be read again without end.
        pos = end;
        std::string_view line = trim(body.substr(start, end - start));
        if (line.empty() || line.starts_with("%%"))
            continue;
        // Relies on line being a view into body, so the pointer difference is its position.
        std::size_t at = static_cast<std::size_t>(line.data() - body.data());
        if (starts_with_word(line, "title")) {
            diagram.title = std::string(trim(line.substr(5)));
            continue;
        }
        if (line.starts_with("accTitle") || line.starts_with("accDescr"))
            continue;
        if (starts_with_word(line, "section")) {
            std::string_view name = trim(line.substr(7));
            if (name.empty())
                return fail(at + 7, "unexpected end of line, expected a section name");
            diagram.sections.push_back(std::string(name));
            continue;
        }
        // "period : event : event", or ": event" continuing the period above.
        std::vector<std::string_view> parts;
        std::size_t from = 0;
        while (true) {
            std::size_t colon = line.find(':', from);
            parts.push_back(trim(line.substr(
                from, colon == std::string_view::npos ? std::string_view::npos : colon - from)));
            if (colon == std::string_view::npos)
                break;
            from = colon + 1;
        }
        // Empty parts count too: ": a" adds 2.
        items += parts.size();
        if (items > kMaxTimelineItems)
            return fail(at, "too many periods and events (at most " +
                                std::to_string(kMaxTimelineItems) + ")");
        if (parts.front().empty()) {
            if (diagram.periods.empty())
                return fail(at, "unexpected token ':', expected a period before its events");
        } else {
            TimelinePeriod period;
            period.text = std::string(parts.front());
            // Gives -1 for a period that comes before the first section.
            period.section = int(diagram.sections.size()) - 1;
            diagram.periods.push_back(std::move(period));
        }
        // Part 0 is the period; "2020 : a : : b" has four parts and yields the events a and b.
        // back() is valid here because a line without a period is refused while the list is empty.
        for (std::size_t i = 1; i < parts.size(); ++i)
            if (!parts[i].empty())
                diagram.periods.back().events.push_back(std::string(parts[i]));
    }
    return diagram;
}

} // namespace mermaid
