/*
 * Parses the source of a quadrant chart into title, axis labels, quadrant labels, style classes
 * and points, or into the first error. parse_quadrant runs a QuadrantParser, whose run method
 * feeds the trimmed lines to statement; that tries the keywords in turn and treats what is left as
 * a point. The helpers report trouble through fail, and the loop stops once an error is stored.
 * Lines are handled as views into the source, since fail derives the position from their address.
 */
#include "quadrant_parser.h"

#include "source_preamble.h"
#include "text_scan.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace mermaid {

// Lays another style over this one: a field set in other wins, an unset one keeps its value here.
// A radius of 12 and a colour, overlaid with a radius of 5 alone, give radius 5 and the same
// colour.
void QuadrantPointStyle::apply(const QuadrantPointStyle& other) {
    if (other.radius)
        radius = other.radius;
    if (other.color)
        color = other.color;
    if (other.stroke_color)
        stroke_color = other.stroke_color;
    if (other.stroke_width)
        stroke_width = other.stroke_width;
}

namespace {

// std::isspace is undefined for negative values, which the bytes of non-ASCII text can be as plain
// char; hence the cast.
bool is_space(char c) {
    return std::isspace(static_cast<unsigned char>(c));
}

std::string unquote(std::string_view s) {
    s = trim(s);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
    return std::string(s);
}

class QuadrantParser {
public:
    QuadrantParser(std::string_view body, std::size_t offset)
        : m_body(body)
        , m_pos(offset) {}

    // Skips the rest of the keyword's line, so statements begin on the next one. Between rounds
    // m_pos rests on a line break or at the end of the text. The chart is moved out at the end, so
    // a parser serves one call.
    std::variant<QuadrantChart, ParseError> run() {
        std::size_t end = line_end(m_pos);
        m_pos = end;
        while (!m_error && m_pos < m_body.size()) {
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

    // `at` must be a view into m_body, even when empty, because its address gives the position.
    // Later calls change nothing, so the first error stands.
    void fail(std::string_view at, std::string what) {
        if (m_error)
            return;
        auto [line, column] = line_and_column(m_body, at.data() - m_body.data());
        m_error = ParseError{std::move(what), line, column};
    }

    // The rest after `keyword` and a space, or a null view.
    static std::string_view after(std::string_view line, std::string_view keyword) {
        if (!line.starts_with(keyword))
            return {};
        std::string_view rest = line.substr(keyword.size());
        if (!rest.empty() && !is_space(rest.front()))
            return {};
        // A bare keyword yields an empty view at the line's end, not a null one: callers test
        // data(), and "title" alone sets an empty title.
        return rest.empty() ? line.substr(line.size()) : trim(rest);
    }

    // "Low --> High", or only "Low".
    void axis(std::string_view rest, std::string& low, std::string& high) {
        std::size_t arrow = rest.find("-->");
        if (arrow == std::string_view::npos) {
            low = unquote(rest);
            // Clearing matters when an axis is given twice: the second line replaces both labels.
            high.clear();
            return;
        }
        low = unquote(rest.substr(0, arrow));
        high = unquote(rest.substr(arrow + 3));
    }

    // These keywords count only when followed by whitespace or the line's end, so "title: [0.1,
    // 0.2]" is a point named title.
    void statement(std::string_view line) {
        if (auto rest = after(line, "title"); rest.data())
            return void(m_chart.title = std::string(rest));
        if (line.starts_with("accTitle") || line.starts_with("accDescr"))
            return;
        if (auto rest = after(line, "x-axis"); rest.data())
            return axis(rest, m_chart.x_left, m_chart.x_right);
        if (auto rest = after(line, "y-axis"); rest.data())
            return axis(rest, m_chart.y_bottom, m_chart.y_top);
        for (int q = 0; q < 4; ++q) {
            std::string keyword = "quadrant-" + std::to_string(q + 1);
            if (auto rest = after(line, keyword); rest.data())
                return void(m_chart.quadrants[q] = unquote(rest));
        }
        if (auto rest = after(line, "classDef"); rest.data()) {
            std::size_t name_end = 0;
            while (name_end < rest.size() && !is_space(rest[name_end]))
                ++name_end;
            if (name_end == 0)
                return fail(rest, "unexpected end of line, expected a class name");
            QuadrantPointStyle style;
            if (!styles(trim(rest.substr(name_end)), style))
                return;
            // A class defined twice is merged: "classDef a radius: 5" and then "classDef a color:
            // #ff3300" leave both set. Parsing into a separate style first keeps a faulty line out
            // of the class.
            m_chart.classes[std::string(rest.substr(0, name_end))].apply(style);
            return;
        }
        point(line);
    }

    // "radius: 12, color: #ff3300, stroke-color: #10f0f0, stroke-width: 5px"
    bool styles(std::string_view s, QuadrantPointStyle& style) {
        // Empty items are skipped, so a trailing comma is accepted, and a key given twice keeps
        // its last value. A false result means fail has already been called.
        while (!s.empty()) {
            std::size_t comma = s.find(',');
            std::string_view item = trim(s.substr(0, comma));
            s = comma == std::string_view::npos ? std::string_view{} : s.substr(comma + 1);
            if (item.empty())
                continue;
            std::size_t colon = item.find(':');
            if (colon == std::string_view::npos) {
                fail(item, unexpected(item) + ", expected a style such as radius: 10");
                return false;
            }
            std::string_view key = trim(item.substr(0, colon));
            std::string_view value = trim(item.substr(colon + 1));
            if (key == "radius" || key == "stroke-width") {
                std::string_view digits = value;
                if (digits.ends_with("px"))
                    digits.remove_suffix(2);
                double number = 0;
                auto [ptr, ec] =
                    std::from_chars(digits.data(), digits.data() + digits.size(), number);
                // Sizes run from 0 to 1000, both included. "5px" and "5" are equal, but "5 px"
                // fails as the blank is left unread.
                if (ec != std::errc() || ptr != digits.data() + digits.size() ||
                    !std::isfinite(number) || number < 0 || number > 1000) {
                    fail(value, unexpected(value) + ", expected a size in px");
                    return false;
                }
                (key == "radius" ? style.radius : style.stroke_width) = number;
            } else if (key == "color" || key == "stroke-color") {
                auto color = parse_color(value);
                if (!color) {
                    fail(value, unexpected(value) + ", expected a colour");
                    return false;
                }
                (key == "color" ? style.color : style.stroke_color) = *color;
            } else {
                fail(key, "unknown style " + quote_token(key) +
                              ", expected radius, color, stroke-color or stroke-width");
                return false;
            }
        }
        return true;
    }

    std::optional<double> coordinate(std::string_view text) {
        text = trim(text);
        double value = 0;
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Leftover text is an error too: for "0.1, 0.2, 0.3" the second part is "0.2, 0.3", where
        // reading stops at the comma.
        if (ec != std::errc() || ptr != text.data() + text.size() || value < 0 || value > 1) {
            fail(text, unexpected(text) + ", expected a coordinate from 0 to 1");
            return std::nullopt;
        }
        return value;
    }

    // Label[:::class]: [x, y] [styles]
    void point(std::string_view line) {
        // Searching for the colon together with the bracket passes over the ":::" of a class:
        // "A:::big: [0.3, 0.6]" splits at the last colon, giving label A and class big.
        std::size_t open = line.find(": [");
        if (open == std::string_view::npos)
            open = line.find(":[");
        if (open == std::string_view::npos) {
            std::size_t word = 0;
            while (word < line.size() && !is_space(line[word]))
                ++word;
            return fail(line, unexpected(line.substr(0, word)) +
                                  ", expected a point such as \"Name: [0.3, 0.6]\", an axis, a "
                                  "quadrant or a title");
        }
        QuadrantPoint p;
        std::string_view name = trim(line.substr(0, open));
        if (std::size_t cls = name.find(":::"); cls != std::string_view::npos) {
            p.class_name = std::string(trim(name.substr(cls + 3)));
            name = trim(name.substr(0, cls));
        }
        p.label = unquote(name);
        std::string_view rest = line.substr(line.find('[', open) + 1);
        std::size_t close = rest.find(']');
        if (close == std::string_view::npos)
            return fail(rest.substr(rest.size()), "unexpected end of line, expected ']'");
        std::string_view inside = rest.substr(0, close);
        std::size_t comma = inside.find(',');
        if (comma == std::string_view::npos)
            return fail(inside, unexpected(inside) + ", expected two coordinates");
        auto x = coordinate(inside.substr(0, comma));
        if (!x)
            return;
        auto y = coordinate(inside.substr(comma + 1));
        if (!y)
            return;
        p.x = *x;
        p.y = *y;
        if (!styles(trim(rest.substr(close + 1)), p.style))
            return;
        // Checked last, so a malformed line reports its own mistake before the limit.
        if (m_chart.points.size() >= kMaxQuadrantPoints)
            return fail(line,
                        "too many points (at most " + std::to_string(kMaxQuadrantPoints) + ")");
        m_chart.points.push_back(std::move(p));
    }

    std::string_view m_body;
    std::size_t m_pos;
    QuadrantChart m_chart;
    std::optional<ParseError> m_error;
};

} // namespace

std::variant<QuadrantChart, ParseError> parse_quadrant(std::string_view body, std::size_t offset) {
    return QuadrantParser(body, offset).run();
}

} // namespace mermaid
