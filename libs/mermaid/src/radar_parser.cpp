/*
 * Reads the statements of a radar chart line by line into a RadarDiagram, or reports the first
 * error with its line and column. run feeds each line to statement, which handles simple settings
 * itself and passes axis and curve lines on to axes and curves; these consume a view from the
 * front as they go. Errors are recorded in m_error, and the loops stop once it is set. Curve
 * values given by axis name are held aside and put in order after the last line.
 */
#include "radar_parser.h"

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

// Bytes from 0x80 up count as name characters, so names outside ASCII stay whole in UTF-8. The
// casts are needed because isalnum is undefined for a negative char.
bool is_id_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' ||
           static_cast<unsigned char>(c) >= 0x80;
}

class RadarParser {
public:
    RadarParser(std::string_view body, std::size_t offset)
        : m_body(body)
        , m_pos(offset) {}

    std::variant<RadarDiagram, ParseError> run() {
        // Skips the rest of the line that holds the offset, so statements begin on the next line.
        std::size_t end = line_end(m_pos);
        m_pos = end;
        while (!m_error && m_pos < m_body.size()) {
            // Steps over the newline that ended the previous line; the loop condition has ruled
            // out the end of the text.
            ++m_pos;
            end = line_end(m_pos);
            std::string_view line = trim(m_body.substr(m_pos, end - m_pos));
            if (!line.empty() && !line.starts_with("%%"))
                statement(line);
            m_pos = end;
        }
        // Has to wait for the last line, since an axis may be declared after a curve that names
        // it.
        if (!m_error)
            resolve_keyed_curves();
        if (m_error)
            return *m_error;
        // Moves the diagram out, so a parser is good for one run.
        return std::move(m_diagram);
    }

private:
    struct KeyedValue {
        std::string key;
        double value;
        // Points at the key in the body, so that an unknown axis found after the last line can
        // still be reported where it was written.
        std::string_view at;
    };

    std::size_t line_end(std::size_t from) const {
        std::size_t end = m_body.find('\n', from);
        return end == std::string_view::npos ? m_body.size() : end;
    }

    // Keeps the first error and drops later ones. The view must point into m_body, even when it is
    // empty: its address minus the start of the body is the offset that gives line and column, so
    // a view of a copied string would not do.
    void fail(std::string_view at, std::string what) {
        if (m_error)
            return;
        auto [line, column] = line_and_column(m_body, at.data() - m_body.data());
        m_error = ParseError{std::move(what), line, column};
    }

    // Returns a view with null data when the keyword does not stand as a whole word, as with
    // "maximum" for max. Callers test data() and not empty(), because a keyword without an
    // argument is empty as well.
    static std::string_view word_after(std::string_view line, std::string_view keyword) {
        if (!line.starts_with(keyword))
            return {};
        std::string_view rest = line.substr(keyword.size());
        if (!rest.empty() && !is_space(rest.front()))
            return {};
        return trim(rest);
    }

    // Takes a number off the front of s and leaves s alone on failure, so the caller can point at
    // the bad text. From "12.5, 3" it returns 12.5 and leaves ", 3". from_chars also reads inf and
    // nan, which the finite check turns down.
    std::optional<double> number(std::string_view& s) {
        double value = 0;
        auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
        if (ec != std::errc() || ptr == s.data() || !std::isfinite(value))
            return std::nullopt;
        s.remove_prefix(ptr - s.data());
        return value;
    }

    // id, optionally followed by ["Label"].
    bool entity(std::string_view& s, std::string& id, std::string& label) {
        s = trim(s);
        std::size_t n = 0;
        while (n < s.size() && is_id_char(s[n]))
            ++n;
        if (n == 0) {
            fail(s, unexpected(s.substr(0, 1)) + ", expected a name");
            return false;
        }
        id = std::string(s.substr(0, n));
        // The id serves as the label unless a bracketed one follows. The bracket has to touch the
        // id, as no space is skipped in between.
        label = id;
        s.remove_prefix(n);
        if (s.starts_with("[\"")) {
            std::size_t close = s.find("\"]");
            if (close == std::string_view::npos) {
                fail(s, "unterminated label, expected '\"]'");
                return false;
            }
            label = std::string(s.substr(2, close - 2));
            s.remove_prefix(close + 2);
        }
        return true;
    }

    void statement(std::string_view line) {
        // The length test comes first so that line[5] is read only if it exists. The space test
        // keeps a longer word such as "titles" from passing as the keyword.
        if (line.starts_with("title") && (line.size() == 5 || is_space(line[5]))) {
            m_diagram.title = std::string(trim(line.substr(5)));
            return;
        }
        if (line.starts_with("accTitle") || line.starts_with("accDescr"))
            return;
        if (line.starts_with("axis") && (line.size() == 4 || is_space(line[4])))
            return axes(line.substr(4));
        if (line.starts_with("curve") && (line.size() == 5 || is_space(line[5])))
            return curves(line.substr(5));
        // The second letter later tells the two apart: 'a' for max, 'i' for min. Anything left
        // after the number, as in "max 10 px", is an error.
        for (const char* bound : {"max", "min"}) {
            std::string_view rest = word_after(line, bound);
            if (rest.data() == nullptr)
                continue;
            std::string_view s = rest;
            auto value = number(s);
            if (!value || !trim(s).empty())
                return fail(rest, unexpected(rest) + ", expected a number");
            (bound[1] == 'a' ? m_diagram.max : m_diagram.min) = *value;
            return;
        }
        if (std::string_view rest = word_after(line, "ticks"); rest.data()) {
            int value = 0;
            // The whole argument must be one integer: "5.5" is refused because reading stops at
            // the dot, and a number too large for int comes back as an error code.
            auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
            if (ec != std::errc() || ptr != rest.data() + rest.size() || value < 1 ||
                value > kMaxRadarTicks)
                return fail(rest, unexpected(rest) + ", expected a tick count from 1 to " +
                                      std::to_string(kMaxRadarTicks));
            m_diagram.ticks = value;
            return;
        }
        if (std::string_view rest = word_after(line, "graticule"); rest.data()) {
            if (rest == "circle")
                m_diagram.graticule = RadarGraticule::Circle;
            else if (rest == "polygon")
                m_diagram.graticule = RadarGraticule::Polygon;
            else
                fail(rest, unexpected(rest) + ", expected circle or polygon");
            return;
        }
        if (std::string_view rest = word_after(line, "showLegend"); rest.data()) {
            if (rest == "true" || rest == "false")
                m_diagram.show_legend = rest == "true";
            else
                fail(rest, unexpected(rest) + ", expected true or false");
            return;
        }
        std::size_t word = 0;
        while (word < line.size() && !is_space(line[word]))
            ++word;
        fail(line, unexpected(line.substr(0, word)) +
                       ", expected axis, curve, max, min, ticks, graticule, showLegend or title");
    }

    void axes(std::string_view s) {
        while (!m_error) {
            RadarAxis axis;
            if (!entity(s, axis.id, axis.label))
                return;
            // Tested before adding, so 100 axes pass and the next one fails. Axis lines all add to
            // the same list, so the limit holds for the diagram and not for a line.
            if (m_diagram.axes.size() >= kMaxRadarAxes)
                return fail(s, "too many axes (at most " + std::to_string(kMaxRadarAxes) + ")");
            m_diagram.axes.push_back(std::move(axis));
            s = trim(s);
            if (s.empty())
                return;
            if (s.front() != ',')
                return fail(s, unexpected(s.substr(0, 1)) + ", expected ',' or end of line");
            // A further name is required after the comma, so a trailing comma ends in an error
            // from entity.
            s.remove_prefix(1);
        }
    }

    // Reads one or more curves from a single line, each a name with its values in braces: a{1, 2}
    // in axis order, or a{x: 1, y: 2} by axis name. Named values cannot be placed yet, so they are
    // collected separately.
    void curves(std::string_view s) {
        while (!m_error) {
            RadarCurve curve;
            if (!entity(s, curve.id, curve.label))
                return;
            s = trim(s);
            if (s.empty() || s.front() != '{')
                return fail(s, unexpected(s.substr(0, 1)) + ", expected '{'");
            s.remove_prefix(1);
            std::vector<KeyedValue> keyed;
            while (!m_error) {
                s = trim(s);
                if (!s.empty() && s.front() == '}')
                    break;
                std::string key;
                // The first character decides between the two forms. Digits and '-' may occur in
                // ids but also begin numbers, so here they are read as numbers.
                if (!s.empty() &&
                    (std::isalpha(static_cast<unsigned char>(s.front())) || s.front() == '_')) {
                    std::string label;
                    std::string_view at = s;
                    if (!entity(s, key, label))
                        return;
                    s = trim(s);
                    if (s.empty() || s.front() != ':')
                        return fail(s, unexpected(s.substr(0, 1)) + ", expected ':'");
                    s = trim(s.substr(1));
                    auto value = number(s);
                    if (!value)
                        return fail(s, unexpected(s.substr(0, 1)) + ", expected a number");
                    keyed.push_back({key, *value, at});
                } else {
                    auto value = number(s);
                    if (!value)
                        return fail(s, unexpected(s.substr(0, 1)) + ", expected a number or '}'");
                    curve.values.push_back(*value);
                }
                if (curve.values.size() + keyed.size() > kMaxRadarAxes)
                    return fail(s,
                                "too many values (at most " + std::to_string(kMaxRadarAxes) + ")");
                // The loop looks for '}' again after a comma, so {1, 2,} is accepted and gives two
                // values.
                s = trim(s);
                if (!s.empty() && s.front() == ',')
                    s.remove_prefix(1);
                else if (s.empty() || s.front() != '}')
                    return fail(s, unexpected(s.substr(0, 1)) + ", expected ',' or '}'");
            }
            // The loop above is left without an error only at '}', so s starts with that brace
            // here. Empty braces pass this test and give a curve without values.
            if (!keyed.empty() && !curve.values.empty())
                return fail(s, "a curve gives its values either all by axis or all in order");
            s.remove_prefix(1);
            if (m_diagram.curves.size() >= kMaxRadarCurves)
                return fail(s, "too many curves (at most " + std::to_string(kMaxRadarCurves) + ")");
            // Both lists grow together, also for curves without named values, so that m_keyed[c]
            // belongs to curve c when the names are resolved.
            m_keyed.push_back(std::move(keyed));
            m_diagram.curves.push_back(std::move(curve));
            s = trim(s);
            if (s.empty())
                return;
            if (s.front() != ',')
                return fail(s, unexpected(s.substr(0, 1)) + ", expected ',' or end of line");
            s.remove_prefix(1);
        }
    }

    // Values given by axis name go in axis order once all axes are known.
    void resolve_keyed_curves() {
        for (std::size_t c = 0; c < m_diagram.curves.size(); ++c) {
            if (m_keyed[c].empty())
                continue;
            // Axes that the curve does not name stay at 0. With axes a, b and c, {c: 3, a: 1}
            // becomes 1, 0, 3. A name given twice keeps its last value.
            std::vector<double> values(m_diagram.axes.size(), 0);
            for (const KeyedValue& kv : m_keyed[c]) {
                std::size_t a = 0;
                while (a < m_diagram.axes.size() && m_diagram.axes[a].id != kv.key)
                    ++a;
                if (a == m_diagram.axes.size())
                    return fail(kv.at, "unknown axis " + quote_token(kv.key));
                values[a] = kv.value;
            }
            m_diagram.curves[c].values = std::move(values);
        }
    }

    // A view of the caller's text, which must stay alive while run works. The finished diagram
    // holds its own copies of names and labels.
    std::string_view m_body;
    std::size_t m_pos;
    RadarDiagram m_diagram;
    std::vector<std::vector<KeyedValue>> m_keyed;
    std::optional<ParseError> m_error;
};

} // namespace

std::variant<RadarDiagram, ParseError> parse_radar(std::string_view body, std::size_t offset) {
    return RadarParser(body, offset).run();
}

} // namespace mermaid
