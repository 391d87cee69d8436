/*
 * Reads the chart source line by line into a chart, or stops at the first error and returns that
 * with its line and column. The header line gives the orientation; each later line is matched by
 * its leading keyword and handed to the reader for titles, axes or series. Those readers take a
 * view of the line and shorten it from the front as they consume it. The views must keep pointing
 * into the original body, since an error's position is computed from their address.
 */
#include "xychart_parser.h"

#include "source_preamble.h"
#include "text_scan.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace mermaid {

namespace {

bool is_space(char c) {
    return std::isspace(static_cast<unsigned char>(c));
}

// Serves one run: the position only moves forward and the finished chart is moved out. The body is
// held as a view and must outlive the parser.
class XyParser {
public:
    XyParser(std::string_view body, std::size_t offset)
        : m_body(body)
        , m_pos(offset) {}

    std::variant<XyChart, ParseError> run() {
        std::size_t end = line_end(m_pos);
        std::string_view header = m_body.substr(m_pos, end - m_pos);
        // The first word is the diagram keyword that the offset points at; it is skipped
        // unchecked, and what follows must be an orientation or nothing.
        std::size_t word = 0;
        while (word < header.size() && !is_space(header[word]))
            ++word;
        std::string_view orientation = trim(header.substr(word));
        if (orientation == "horizontal")
            m_chart.horizontal = true;
        else if (!orientation.empty() && orientation != "vertical")
            fail(orientation, unexpected(orientation) + ", expected horizontal or vertical");
        m_pos = end;
        while (!m_error && m_pos < m_body.size()) {
            // m_pos stands on the newline that ended the previous line. The loop condition ensures
            // it is below the size, so this step goes no further than the end of the body.
            ++m_pos;
            end = line_end(m_pos);
            std::string_view line = trim(m_body.substr(m_pos, end - m_pos));
            if (!line.empty() && !line.starts_with("%%"))
                statement(line);
            m_pos = end;
        }
        if (m_error)
            return *m_error;
        return std::move(m_chart);
    }

private:
    std::size_t line_end(std::size_t from) const {
        std::size_t end = m_body.find('\n', from);
        return end == std::string_view::npos ? m_body.size() : end;
    }

    // Keeps the first error only, so callers may report again on the way out without hiding the
    // real cause. `at` has to be a view into m_body, even when it is empty.
    void fail(std::string_view at, std::string what) {
        if (m_error)
            return;
        auto [line, column] = line_and_column(m_body, at.data() - m_body.data());
        m_error = ParseError{std::move(what), line, column};
    }

    // The rest of the line after a whole keyword. No match gives a view with null data, which is
    // what callers test, so a match with nothing after it must return a non-null empty view at the
    // line's end. The keyword must be followed by whitespace or the end: "linear" is not "line",
    // and "bar[1]" is not "bar".
    static std::string_view after(std::string_view line, std::string_view keyword) {
        if (!line.starts_with(keyword))
            return {};
        std::string_view rest = line.substr(keyword.size());
        if (!rest.empty() && !is_space(rest.front()))
            return {};
        return rest.empty() ? line.substr(line.size()) : trim(rest);
    }

    // A quoted string, or one word (for titles and names); advances `s`.
    std::string text(std::string_view& s) {
        s = trim(s);
        if (!s.empty() && s.front() == '"') {
            std::size_t close = s.find('"', 1);
            // Strings have no escapes and cannot span lines, as `s` never reaches past the current
            // one. The empty result also stands for failure, so m_error tells the two apart.
            if (close == std::string_view::npos) {
                fail(s, "unterminated string, expected '\"'");
                return {};
            }
            std::string out(s.substr(1, close - 1));
            s.remove_prefix(close + 1);
            return out;
        }
        std::size_t n = 0;
        // Stopping at '[' lets a title touch its list, as in "Month[Jan, Feb]".
        while (n < s.size() && !is_space(s[n]) && s[n] != '[')
            ++n;
        std::string out(s.substr(0, n));
        s.remove_prefix(n);
        return out;
    }

    std::optional<double> number(std::string_view& s) {
        s = trim(s);
        double value = 0;
        const char* begin = s.data();
        // from_chars takes a minus sign but no plus, so a leading plus is stepped over.
        if (!s.empty() && s.front() == '+')
            ++begin;
        auto [ptr, ec] = std::from_chars(begin, s.data() + s.size(), value);
        // from_chars also reads "inf" and "nan", which the last test rejects. Text straight after
        // a number is left in `s` for the caller: "12abc" gives 12 and leaves "abc".
        if (ec != std::errc() || ptr == begin || !std::isfinite(value)) {
            std::size_t n = 0;
            while (n < s.size() && !is_space(s[n]) && s[n] != ',' && s[n] != ']')
                ++n;
            fail(s, unexpected(s.substr(0, n)) + ", expected a number");
            return std::nullopt;
        }
        s.remove_prefix(ptr - s.data());
        return value;
    }

    // Decides between a title and a range on an axis line, so a title that starts with a digit,
    // sign or dot has to be quoted.
    bool starts_number(std::string_view s) {
        return !s.empty() && (std::isdigit(static_cast<unsigned char>(s.front())) ||
                              s.front() == '-' || s.front() == '+' || s.front() == '.');
    }

    // Reads an optional title, then a category list, a range or nothing. An unquoted title is a
    // single word; in "Sales year 1 --> 5" the word "year" is already taken for a number and
    // fails.
    void axis(std::string_view s, XyAxis& axis) {
        // A repeated axis statement replaces the earlier one completely, title included.
        axis = XyAxis{};
        s = trim(s);
        if (!s.empty() && s.front() != '[' && !starts_number(s))
            axis.title = text(s);
        s = trim(s);
        if (m_error || s.empty())
            return;
        if (s.front() == '[') {
            s.remove_prefix(1);
            while (!m_error) {
                s = trim(s);
                // Tested before each entry, so both "[]" and a trailing comma as in "[a, ]" are
                // accepted, while "[a,,b]" fails on the empty category.
                if (!s.empty() && s.front() == ']')
                    break;
                std::string category;
                if (!s.empty() && s.front() == '"') {
                    category = text(s);
                } else {
                    std::size_t n = 0;
                    // Unquoted categories may contain spaces; only a comma or the closing bracket
                    // ends them.
                    while (n < s.size() && s[n] != ',' && s[n] != ']')
                        ++n;
                    category = std::string(trim(s.substr(0, n)));
                    s.remove_prefix(n);
                }
                if (category.empty())
                    return fail(s, unexpected(s.substr(0, 1)) + ", expected a category");
                if (axis.categories.size() >= kMaxXyValues)
                    return fail(s, "too many categories (at most " + std::to_string(kMaxXyValues) +
                                       ")");
                axis.categories.push_back(std::move(category));
                s = trim(s);
                if (!s.empty() && s.front() == ',')
                    s.remove_prefix(1);
                else if (s.empty() || s.front() != ']')
                    return fail(s, unexpected(s.substr(0, 1)) + ", expected ',' or ']'");
            }
            // The loop is left only by the break, as every failure returns, so `s` starts with ']'
            // here.
            s.remove_prefix(1);
        } else {
            auto min = number(s);
            if (!min)
                return;
            s = trim(s);
            if (!s.starts_with("-->"))
                return fail(s, unexpected(s.substr(0, 3)) + ", expected '-->'");
            s.remove_prefix(3);
            auto max = number(s);
            if (!max)
                return;
            // Stored only once both numbers have been read, so the axis has both limits or
            // neither. Their order is not checked: "10 --> 0" is kept and nice_ticks lists its
            // ticks downwards.
            axis.min = *min;
            axis.max = *max;
        }
        s = trim(s);
        if (!s.empty())
            fail(s, unexpected(s) + ", expected end of line");
    }

    // The name is optional and must be quoted; any other text before '[' is an error. An empty
    // list makes a series without values.
    void series(std::string_view s, XySeriesKind kind) {
        XySeries series;
        series.kind = kind;
        s = trim(s);
        if (!s.empty() && s.front() == '"')
            series.name = text(s);
        s = trim(s);
        if (m_error)
            return;
        if (s.empty() || s.front() != '[')
            return fail(s, unexpected(s.substr(0, 1)) + ", expected '[' and the values");
        s.remove_prefix(1);
        while (!m_error) {
            s = trim(s);
            if (!s.empty() && s.front() == ']')
                break;
            auto value = number(s);
            if (!value)
                return;
            if (series.values.size() >= kMaxXyValues)
                return fail(s, "too many values (at most " + std::to_string(kMaxXyValues) + ")");
            series.values.push_back(*value);
            s = trim(s);
            if (!s.empty() && s.front() == ',')
                s.remove_prefix(1);
            else if (s.empty() || s.front() != ']')
                return fail(s, unexpected(s.substr(0, 1)) + ", expected ',' or ']'");
        }
        // The loop ended on ']', which is dropped here before checking that nothing follows.
        s = trim(s.substr(1));
        if (!s.empty())
            return fail(s, unexpected(s) + ", expected end of line");
        if (m_chart.series.size() >= 100)
            return fail(s, "too many series (at most 100)");
        m_chart.series.push_back(std::move(series));
    }

    void statement(std::string_view line) {
        if (auto rest = after(line, "title"); rest.data()) {
            std::string_view s = rest;
            // An unquoted chart title takes the rest of the line, spaces included, unlike an axis
            // title, which takes one word.
            m_chart.title = !s.empty() && s.front() == '"' ? text(s) : std::string(rest);
            return;
        }
        // Accessibility lines are accepted but not kept in the chart.
        if (line.starts_with("accTitle") || line.starts_with("accDescr"))
            return;
        if (auto rest = after(line, "x-axis"); rest.data())
            return axis(rest, m_chart.x);
        if (auto rest = after(line, "y-axis"); rest.data()) {
            axis(rest, m_chart.y);
            // Checked after parsing because both axes share one reader. If that reader has already
            // failed, its error stands.
            if (m_chart.y.is_band())
                fail(rest, "the y axis takes a numeric range, not categories");
            return;
        }
        if (auto rest = after(line, "bar"); rest.data())
            return series(rest, XySeriesKind::Bar);
        if (auto rest = after(line, "line"); rest.data())
            return series(rest, XySeriesKind::Line);
        std::size_t word = 0;
        while (word < line.size() && !is_space(line[word]))
            ++word;
        fail(line,
             unexpected(line.substr(0, word)) + ", expected title, x-axis, y-axis, bar or line");
    }

    std::string_view m_body;
    std::size_t m_pos;
    XyChart m_chart;
    std::optional<ParseError> m_error;
};

} // namespace

std::variant<XyChart, ParseError> parse_xychart(std::string_view body, std::size_t offset) {
    return XyParser(body, offset).run();
}

} // namespace mermaid
