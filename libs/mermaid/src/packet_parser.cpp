/*
 * Parses a packet diagram line by line into fields that cover the bits from 0 upwards without gaps
 * or overlaps. run hands each line that isn't blank or a comment to statement, which adds a field,
 * sets the title or calls fail; a stored error ends the loop and becomes the result. Error
 * positions are worked out from views into the body, so what is passed to fail must be a slice of
 * it, not a copy.
 */
#include "packet_parser.h"

#include "source_preamble.h"
#include "text_scan.h"

#include <cctype>
#include <charconv>
#include <optional>

namespace mermaid {

namespace {

class PacketParser {
public:
    PacketParser(std::string_view body, std::size_t offset)
        : m_body(body)
        , m_pos(offset) {}

    std::variant<PacketDiagram, ParseError> run() {
        // The keyword line carries nothing else.
        std::size_t end = line_end(m_pos);
        m_pos = end;
        while (!m_error && m_pos < m_body.size()) {
            // m_pos rests on a line break here; stepping over it may reach the end of the body,
            // which gives an empty last line.
            ++m_pos;
            end = line_end(m_pos);
            std::string_view line = trim(m_body.substr(m_pos, end - m_pos));
            if (!line.empty() && !line.starts_with("%%"))
                statement(line);
            m_pos = end;
        }
        if (m_error)
            return *m_error;
        // A member isn't moved on return by itself; without std::move the fields would be copied.
        return std::move(m_diagram);
    }

private:
    std::size_t line_end(std::size_t from) const {
        std::size_t end = m_body.find('\n', from);
        return end == std::string_view::npos ? m_body.size() : end;
    }

    std::size_t offset_of(std::string_view part) const { return part.data() - m_body.data(); }

    void fail(std::string_view at, std::string what) {
        auto [line, column] = line_and_column(m_body, offset_of(at));
        m_error = ParseError{std::move(what), line, column};
    }

    // A whole number; advances `s` past it.
    std::optional<std::uint64_t> number(std::string_view& s) {
        std::uint64_t value = 0;
        // from_chars takes no sign or leading blank for an unsigned value, and a number too big
        // for 64 bits fails like a missing one, leaving s as it was.
        auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
        if (ec != std::errc() || ptr == s.data())
            return std::nullopt;
        s.remove_prefix(ptr - s.data());
        return value;
    }

    void statement(std::string_view line) {
        if (line.starts_with("title")) {
            std::string_view rest = line.substr(5);
            // Needs a blank or the line's end after the word, so "titles" falls through to the bit
            // range and is refused there.
            if (rest.empty() || std::isspace(static_cast<unsigned char>(rest.front()))) {
                m_diagram.title = std::string(trim(rest));
                return;
            }
        }
        if (line.starts_with("accTitle") || line.starts_with("accDescr"))
            return;
        std::string_view s = line;
        // The first bit no field covers yet; a new field has to start here.
        const std::uint32_t next = m_diagram.fields.empty() ? 0 : m_diagram.fields.back().end + 1;
        std::uint64_t start = 0, end = 0;
        if (s.front() == '+') {
            s.remove_prefix(1);
            std::string_view at = s;
            auto count = number(s);
            if (!count || *count == 0)
                return fail(at, unexpected(at.substr(0, at.find(':'))) +
                                    ", expected a bit count after '+'");
            start = next;
            // After 0-15, +8 gives 16 to 23. The sum is done in 64 bits, and a count big enough to
            // wrap it ends below start, which the range check further down refuses.
            end = next + *count - 1;
        } else {
            auto first = number(s);
            if (!first)
                return fail(s, unexpected(s.substr(0, s.find_first_of(" :"))) +
                                   ", expected a bit range such as 0-15, or title");
            start = end = *first;
            // The dash must follow the number directly; with a blank between them the line fails
            // at the colon test instead.
            if (!s.empty() && s.front() == '-') {
                s.remove_prefix(1);
                auto last = number(s);
                if (!last)
                    return fail(s, unexpected(s.substr(0, 1)) + ", expected the range's last bit");
                end = *last;
            }
        }
        s = trim(s);
        if (s.empty() || s.front() != ':')
            return fail(s, unexpected(s.substr(0, 1)) + ", expected ':'");
        s = trim(s.substr(1));
        if (s.size() < 2 || s.front() != '"' || s.back() != '"')
            return fail(s, unexpected(s.substr(0, 1)) + ", expected a quoted label");
        if (end < start)
            return fail(line, "Packet block " + std::to_string(start) + " - " +
                                  std::to_string(end) +
                                  " is invalid. End must be greater than start.");
        if (start != next)
            return fail(
                line, "Packet block " + std::to_string(start) + " - " + std::to_string(end) +
                          " is not contiguous. It should start from " + std::to_string(next) + ".");
        // Past this check both values are at most 32767, so the casts to 32 bits lose nothing.
        if (end >= kMaxPacketBits)
            return fail(line, "the packet is too long (at most " + std::to_string(kMaxPacketBits) +
                                  " bits)");
        m_diagram.fields.push_back({static_cast<std::uint32_t>(start),
                                    static_cast<std::uint32_t>(end),
                                    std::string(s.substr(1, s.size() - 2))});
    }

    std::string_view m_body;
    std::size_t m_pos;
    PacketDiagram m_diagram;
    std::optional<ParseError> m_error;
};

} // namespace

std::variant<PacketDiagram, ParseError> parse_packet(std::string_view body, std::size_t offset) {
    return PacketParser(body, offset).run();
}

} // namespace mermaid
