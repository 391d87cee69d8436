/*
 * Reads a pie diagram's source line by line into a PieChart, or stops at the first mistake with
 * its line and column. parse_pie hands the rest of the keyword's line to read_header, then goes
 * through the remaining lines, where a slice is a quoted label, a colon and a number. Lines are
 * kept as views into the source, which is how an error's position is found.
 */
#include "pie_diagram.h"

#include "source_preamble.h"
#include "text_scan.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace mermaid {

namespace {

// The word must end at whitespace or at the end of the line: "titles" does not count as "title".
bool starts_with_word(std::string_view line, std::string_view word) {
    return line.starts_with(word) && (line.size() == word.size() ||
                                      std::isspace(static_cast<unsigned char>(line[word.size()])));
}

// The header line's words after "pie": showData and an inline title, in that order.
void read_header(std::string_view rest, PieChart& chart) {
    rest = trim(rest);
    if (starts_with_word(rest, "showData")) {
        chart.show_data = true;
        rest = trim(rest.substr(8));
    }
    // A bare "title" stores an empty string, which differs from no title: render_pie then leaves
    // the preamble's title unused.
    if (starts_with_word(rest, "title"))
        chart.title = std::string(trim(rest.substr(5)));
}

} // namespace

std::variant<PieChart, ParseError> parse_pie(std::string_view body, std::size_t offset) {
    PieChart chart;
    auto fail = [&](std::size_t at, std::string what) {
        auto [line, column] = line_and_column(body, at);
        return ParseError{std::move(what), line, column};
    };
    std::size_t end = body.find('\n', offset);
    if (end == std::string_view::npos)
        end = body.size();
    read_header(body.substr(offset + 3, end - offset - 3), chart);
    // pos stands on a line break or at the end of the text, so each round starts one character
    // further on. It moves to the line's end before any continue, which is what lets the loop
    // finish.
    for (std::size_t pos = end; pos < body.size();) {
        std::size_t start = pos + 1;
        end = body.find('\n', start);
        if (end == std::string_view::npos)
            end = body.size();
        pos = end;
        std::string_view line = trim(body.substr(start, end - start));
        if (line.empty() || line.starts_with("%%"))
            continue;
        std::size_t at = static_cast<std::size_t>(line.data() - body.data());
        if (starts_with_word(line, "title")) {
            chart.title = std::string(trim(line.substr(5)));
            continue;
        }
        if (line == "showData") {
            chart.show_data = true;
            continue;
        }
        if (line.starts_with("accTitle") || line.starts_with("accDescr"))
            continue;
        if (line.front() != '"')
            return fail(at, unexpected(line.substr(0, line.find_first_of(" \t"))) +
                                ", expected a slice such as \"Label\" : 42");
        std::size_t close = line.find('"', 1);
        if (close == std::string_view::npos)
            return fail(at + line.size(),
                        "unexpected end of line, expected '\"' to close the label");
        std::string label(line.substr(1, close - 1));
        std::string_view rest = trim(line.substr(close + 1));
        if (rest.empty() || rest.front() != ':')
            return fail(at + close + 1, unexpected(rest) + ", expected ':' and a value");
        std::string_view number = trim(rest.substr(1));
        std::size_t number_at = static_cast<std::size_t>(number.data() - body.data());
        double value = 0;
        auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
        // The whole text must be a number, so "42 apples" fails. from_chars also accepts "inf" and
        // "nan", which isfinite turns away.
        if (ec != std::errc() || ptr != number.data() + number.size() || !std::isfinite(value))
            return fail(number_at, unexpected(number) + ", expected a number");
        if (value < 0)
            return fail(number_at, "the value of slice \"" + label.substr(0, 40) +
                                       "\" is negative; slice values must be zero or more");
        // This comes before the search for a duplicate, so a full chart refuses a repeated label
        // too.
        if (chart.slices.size() >= kMaxPieSlices)
            return fail(at, "too many slices (at most " + std::to_string(kMaxPieSlices) + ")");
        // A label given twice keeps its first value, as Mermaid does.
        bool seen = false;
        for (const PieSlice& slice : chart.slices)
            seen = seen || slice.label == label;
        if (!seen)
            chart.slices.push_back({std::move(label), value});
    }
    return chart;
}

} // namespace mermaid
