/*
 * Turns the text of a block diagram into a flat vector of blocks, tied together by parent and
 * child indices, plus a list of links, or into one error with its line and column. Control runs
 * from run(), which cuts the text into lines, to statement(), which handles lines led by a
 * keyword, and on to sequence(), which reads the rest as blocks and links in turn. The stack
 * m_open decides which composite a new block joins. The first failure is kept in m_error and stops
 * the loops. Since the text is read once from top to bottom, class and style lines can name only
 * blocks that were read before them.
 */
#include "block_model.h"

#include "flowchart_parser.h"
#include "source_preamble.h"
#include "text_scan.h"

#include <array>
#include <cctype>
#include <cstdlib>

namespace mermaid {

namespace {

// Several entries may share an opening and differ in the closing, which then picks the shape.
struct ShapeSyntax {
    std::string_view open, close;
    NodeShape shape;
};

// Longest openings first; "[/" and "[\" close either way.
constexpr std::array kShapes = {
    ShapeSyntax{"(((", ")))", NodeShape::DoubleCircle},
    ShapeSyntax{"((", "))", NodeShape::Circle},
    ShapeSyntax{"([", "])", NodeShape::Stadium},
    ShapeSyntax{"[[", "]]", NodeShape::Subroutine},
    ShapeSyntax{"[(", ")]", NodeShape::Cylinder},
    ShapeSyntax{"{{", "}}", NodeShape::Hexagon},
    ShapeSyntax{"[/", "/]", NodeShape::Parallelogram},
    ShapeSyntax{"[/", "\\]", NodeShape::Trapezoid},
    ShapeSyntax{"[\\", "\\]", NodeShape::ParallelogramAlt},
    ShapeSyntax{"[\\", "/]", NodeShape::TrapezoidAlt},
    ShapeSyntax{"<[", "]>", NodeShape::Hexagon}, // block arrow, outline drawn by the layout
    ShapeSyntax{"(", ")", NodeShape::Rounded},
    ShapeSyntax{"[", "]", NodeShape::Rect},
    ShapeSyntax{"{", "}", NodeShape::Rhombus},
    ShapeSyntax{">", "]", NodeShape::Asymmetric},
};

// Bytes from 0x80 up count as id characters, so UTF-8 names stay whole. The cast matters because
// std::isalnum must not be given a negative char. A '-' is allowed here, and block_token() decides
// where a link operator begins instead.
bool is_id_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Good for one run, since run() moves the diagram out. String views handed between the methods
// point into m_text, and fail() depends on that to find the position.
class BlockParser {
public:
    BlockParser(std::string_view body, std::size_t offset)
        : m_text(body)
        , m_pos(offset) {
        // The root sits at index 0 and at the bottom of m_open. As "end" refuses to pop it,
        // m_open.back() is always a valid index.
        Block root;
        root.composite = true;
        m_diagram.blocks.push_back(std::move(root));
        m_open.push_back(0);
    }

    std::variant<BlockDiagram, ParseError> run() {
        std::size_t end = line_end(m_pos);
        std::string_view header = m_text.substr(m_pos, end - m_pos);
        // Skips the diagram keyword, whatever it is, up to the first whitespace. If nothing
        // follows it, m_pos lands on the newline and the first pass of the loop sees an empty
        // line.
        std::size_t word = 0;
        while (word < header.size() && !std::isspace(static_cast<unsigned char>(header[word])))
            ++word;
        m_pos = m_pos + word; // statements may follow the keyword on its line
        while (!m_error && m_pos < m_text.size()) {
            end = line_end(m_pos);
            std::string_view line = trim(m_text.substr(m_pos, end - m_pos));
            // On a last line without a newline this goes one past the end of the text, which the
            // loop condition catches before the next substr.
            m_pos = end + 1;
            // "%%" starts a comment, on its own line or after a statement.
            if (std::size_t comment = line.find("%%");
                comment != std::string_view::npos && (comment == 0 || line[comment - 1] == ' '))
                line = trim(line.substr(0, comment));
            if (!line.empty())
                statement(line);
        }
        if (!m_error && m_open.size() > 1)
            fail(m_text.substr(m_text.size()),
                 "expected 'end' to close the block '" + m_diagram.blocks[m_open.back()].id + "'");
        if (m_error)
            return *m_error;
        return std::move(m_diagram);
    }

private:
    std::size_t line_end(std::size_t from) const {
        std::size_t end = m_text.find('\n', from);
        return end == std::string_view::npos ? m_text.size() : end;
    }

    // Keeps the first error and ignores later ones, so callers may go on failing while they
    // unwind. The position comes from pointer subtraction, so `at` must be a view into m_text,
    // even when it is empty.
    ParseError fail(std::string_view at, std::string what) {
        if (!m_error) {
            auto [line, column] = line_and_column(m_text, std::size_t(at.data() - m_text.data()));
            m_error = ParseError{std::move(what), line, column};
        }
        return *m_error;
    }

    // A keyword counts only as the whole first word of a line, ended by a space or tab. "columns
    // 3" sets the grid, while "columns:2" falls through to sequence() as a block of that name.
    void statement(std::string_view line) {
        std::string_view word = line.substr(0, line.find_first_of(" \t"));
        std::string_view rest = trim(line.substr(word.size()));
        if (word == "columns") {
            // Applies to the innermost open composite, or to the diagram itself when none is open.
            Block& open = m_diagram.blocks[m_open.back()];
            if (rest == "auto") {
                open.columns = -1;
                return;
            }
            // atoi stops quietly at the first non-digit, so "3x" would pass as 3 without the
            // character check. A missing number gives 0 and fails the range check.
            int n = std::atoi(std::string(rest).c_str());
            if (n < 1 || n > 1000 || rest.find_first_not_of("0123456789") != std::string_view::npos)
                return void(fail(rest, unexpected(rest) + ", expected a number of columns"));
            open.columns = n;
            return;
        }
        if (word == "end") {
            if (m_open.size() <= 1)
                return void(fail(word, unexpected(word) + ", expected a block"));
            m_open.pop_back();
            return;
        }
        if (word == "classDef") {
            std::size_t gap = rest.find_first_of(" \t");
            if (gap == std::string_view::npos)
                return void(fail(line, unexpected("") + ", expected class styles"));
            // A second classDef of the same name is applied to the same entry rather than starting
            // a new one.
            m_diagram.class_defs[std::string(rest.substr(0, gap))].apply(
                parse_style_list(trim(rest.substr(gap))));
            return;
        }
        if (word == "class" || word == "style") {
            std::size_t gap = rest.find_first_of(" \t");
            if (gap == std::string_view::npos)
                return void(fail(line, unexpected("") + ", expected styles"));
            // The id list ends at the first blank, so it has to be written without spaces: "class
            // a,b hot" gives the ids "a,b" and the value "hot".
            std::string_view ids = rest.substr(0, gap), value = trim(rest.substr(gap));
            while (!ids.empty()) {
                std::size_t comma = ids.find(',');
                std::string id(trim(ids.substr(0, comma)));
                auto it = m_diagram.index.find(id);
                if (it == m_diagram.index.end())
                    return void(fail(ids, "unknown block '" + id + "'"));
                // The reference holds because nothing in this loop adds to the blocks vector.
                Block& b = m_diagram.blocks[it->second];
                if (word == "class")
                    b.classes.emplace_back(value);
                else
                    b.style.apply(parse_style_list(value));
                // The last id needs its own case: npos + 1 wraps to 0, so substr would return the
                // same list again and the loop would not end.
                ids = comma == std::string_view::npos ? "" : ids.substr(comma + 1);
            }
            return;
        }
        sequence(line);
    }

    // Blocks and links in any mix: "a b:2 c", "a --> b", "a -- label --> b".
    void sequence(std::string_view line) {
        // Position in the line, advanced by link_token() and block_token() through a reference.
        // `previous` is the last block read and `pending` a link still waiting for its right end.
        std::size_t i = 0;
        std::optional<std::size_t> previous;
        std::optional<BlockLink> pending;
        while (!m_error) {
            while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
                ++i;
            if (i >= line.size())
                break;
            std::string_view at = line.substr(i);
            // Links are tried first because block_token() reports an operator as an error. When
            // link_token() itself fails it also returns nothing; block_token() then runs once
            // more, but fail() keeps the earlier message.
            if (auto link = link_token(at, i)) {
                // A link needs a block on its left and may not follow another link directly, so
                // "--> b" and "a --> --> b" are both refused.
                if (!previous || pending)
                    return void(fail(at, unexpected(at.substr(0, 3)) + ", expected a block"));
                link->from = *previous;
                pending = std::move(link);
                continue;
            }
            auto block = block_token(line, i);
            if (!block)
                return;
            if (pending) {
                pending->to = *block;
                if (m_diagram.links.size() >= kMaxEdges)
                    return void(
                        fail(at, "too many links (at most " + std::to_string(kMaxEdges) + ")"));
                m_diagram.links.push_back(std::move(*pending));
                pending.reset();
            }
            // Makes chains work: in "a --> b --> c" the second link starts at b. Without a link
            // between them, as in "a b", blocks are just placed one after the other.
            previous = block;
        }
        if (pending)
            fail(line.substr(line.size()), unexpected("") + ", expected a block after the link");
    }

    // A link operator at the start of `at`; advances `i` past it and its label.
    std::optional<BlockLink> link_token(std::string_view at, std::size_t& i) {
        BlockLink link;
        std::size_t n = 0;
        if (at.starts_with("<")) {
            // A '<' counts as an arrow head only when an operator character follows.
            if (at.size() < 2 || (at[1] != '-' && at[1] != '=' && at[1] != '.'))
                return std::nullopt;
            link.arrow_start = true;
            n = 1;
        }
        std::size_t body = n;
        while (n < at.size() && (at[n] == '-' || at[n] == '=' || at[n] == '.'))
            ++n;
        // A single '-' is no link, since ids may begin with one: "-b" is left to block_token().
        if (n - body < 2)
            return std::nullopt;
        // For "-.->" the run is "-.-", so the dot is found inside it. A run that starts with '='
        // is thick whether or not it holds a dot.
        bool dotted = at.substr(body, n - body).find('.') != std::string_view::npos;
        bool thick = at[body] == '=';
        link.arrow_end = n < at.size() && at[n] == '>';
        if (link.arrow_end)
            ++n;
        link.stroke = thick ? EdgeStroke::Thick : dotted ? EdgeStroke::Dotted : EdgeStroke::Normal;
        // "-- text -->", "-. text .->", "== text ==>": after a two-character opening the text
        // runs to the closing operator.
        if (!link.arrow_end && n - body == 2 && n < at.size() &&
            std::isspace(static_cast<unsigned char>(at[n]))) {
            // In "-- yes --> b" the opening ends at n = 2, the closing is found at 7, the text
            // between is "yes", `end` stops at 9 on the '>' and n becomes 10. The same rule reads
            // "a -- b -- c" as one link from a to c labelled "b", while "a -- b" has no closing
            // operator and is a plain link.
            std::string_view opening = at.substr(body, 2);
            // A dotted link closes in mirror image: "-. no .-> b" ends its text at ".-".
            std::string_view closing = opening == "-." ? ".-" : opening;
            std::size_t close = at.find(closing, n);
            // Accepts a closing of the other style, as in "-- text -.->". The stroke stays the one
            // set by the opening.
            if (close == std::string_view::npos && opening != "==")
                close = at.find(opening == "-." ? "--" : "-.", n);
            if (close != std::string_view::npos) {
                std::string_view text = trim(at.substr(n, close - n));
                std::size_t end = close;
                while (end < at.size() && (at[end] == '-' || at[end] == '.' || at[end] == '='))
                    ++end;
                bool arrow = end < at.size() && at[end] == '>';
                // With nothing between the operators, n stays behind the opening. The closing
                // operator is then read as a second link, which sequence() refuses.
                if (!text.empty()) {
                    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
                        text = text.substr(1, text.size() - 2);
                    link.label = {std::string(text), LabelSyntax::Plain};
                    link.arrow_end = arrow;
                    n = end + (arrow ? 1 : 0);
                }
            }
        }
        // "-->|text|".
        if (n < at.size() && at[n] == '|') {
            // The bar must touch the operator: "-->|text| b" is a label, but in "--> |text| b" the
            // bar is taken for the start of a block and fails.
            std::size_t close = at.find('|', n + 1);
            if (close == std::string_view::npos) {
                fail(at.substr(n), "expected '|' to close the link text");
                return std::nullopt;
            }
            link.label = {std::string(trim(at.substr(n + 1, close - n - 1))), LabelSyntax::Plain};
            n = close + 1;
        }
        // The caller's position moves only when a link was read, so after a refusal block_token()
        // starts at the same character.
        i += n;
        return link;
    }

    // A block (with shape, text and width) starting at line[i]; nothing on an error.
    std::optional<std::size_t> block_token(std::string_view line, std::size_t& i) {
        std::size_t start = i;
        // Stops before "--" or "-." so that links need no spaces: "a-->b" yields "a", while "a-b"
        // stays one id.
        while (
            i < line.size() && is_id_char(line[i]) &&
            !(line[i] == '-' && i + 1 < line.size() && (line[i + 1] == '-' || line[i + 1] == '.')))
            ++i;
        std::string_view id = line.substr(start, i - start);
        if (id.empty()) {
            fail(line.substr(start), unexpected(line.substr(start, 1)) + ", expected a block");
            return std::nullopt;
        }
        if (id == "block") {
            // "block", "block:id" or "block:id:n" opens a composite, up to "end".
            Block b;
            b.composite = true;
            // For "block:group:2" this reads "group" and leaves ":2" to span(). Digits are id
            // characters, so "block:3" is a composite named "3", not one three columns wide.
            if (i < line.size() && line[i] == ':') {
                std::size_t s = ++i;
                while (i < line.size() && is_id_char(line[i]))
                    ++i;
                b.id = std::string(line.substr(s, i - s));
            }
            if (b.id.empty())
                b.id = "block" + std::to_string(m_diagram.blocks.size());
            // "block:id["text"]" gives the composite a label; its shape brackets mean nothing.
            if (i < line.size() && line[i] != ':' &&
                !std::isspace(static_cast<unsigned char>(line[i]))) {
                // Run for its label and to move past the brackets; the shape and arrow it sets are
                // reset below.
                if (!shape(line, i, b))
                    return std::nullopt;
                b.shape = NodeShape::Rect;
                b.arrow = BlockArrow::None;
            }
            if (!span(line, i, b.span))
                return std::nullopt;
            // The root counts as one level, so one composite fewer than the limit can be nested.
            if (m_open.size() >= kMaxSubgraphDepth) {
                fail(id, "blocks are nested too deeply (at most " +
                             std::to_string(kMaxSubgraphDepth) + ")");
                return std::nullopt;
            }
            auto index = add(std::move(b), id);
            // From here on new blocks become children of this composite, even those later on the
            // same line, until "end" pops it.
            if (index)
                m_open.push_back(*index);
            return index;
        }
        Block b;
        b.id = std::string(id);
        // A block without brackets shows its id. add() also uses this default to tell a bare
        // mention from one that brings text or a shape.
        b.label = {b.id, LabelSyntax::Plain};
        if (id == "space") {
            b.space = true;
            // Spaces get a numbered id and stay out of the index, so repeated "space" words make
            // separate empty cells instead of finding the first one again.
            b.id = "space" + std::to_string(m_diagram.blocks.size());
            b.label = {};
        } else if (i < line.size() && !shape(line, i, b)) {
            return std::nullopt;
        }
        if (!span(line, i, b.span))
            return std::nullopt;
        return add(std::move(b), id);
    }

    // Reads an optional ":n" with n from 1 to 1000. Without a colon it succeeds and leaves `out`
    // alone, so the default of one column holds. False means that the error has been recorded.
    bool span(std::string_view line, std::size_t& i, int& out) {
        if (i >= line.size() || line[i] != ':')
            return true;
        std::size_t s = ++i;
        while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])))
            ++i;
        int n = std::atoi(std::string(line.substr(s, i - s)).c_str());
        if (s == i || n < 1 || n > 1000) {
            fail(line.substr(s), unexpected(line.substr(s, 1)) + ", expected a width in columns");
            return false;
        }
        out = n;
        return true;
    }

    // Reads the brackets, their text and, for block arrows, the direction. If no opening matches
    // it returns true and changes nothing, so in "a-->b" the operator is left for sequence().
    // False means that the error has been recorded.
    bool shape(std::string_view line, std::size_t& i, Block& b) {
        std::string_view at = line.substr(i);
        const ShapeSyntax* open = nullptr;
        // The first match wins, which is why the table's order matters: with "[" ahead of "[(", a
        // cylinder would be read as a rectangle.
        for (const ShapeSyntax& s : kShapes)
            if (at.starts_with(s.open)) {
                open = &s;
                break;
            }
        if (!open)
            return true;
        std::size_t text_start = open->open.size();
        std::size_t search = text_start;
        while (search < at.size() && at[search] == ' ')
            ++search;
        // Quoted text is skipped before the closing is looked for, so it may contain brackets: in
        // ["x]y"] the search starts at 6, behind the second quote, and the ']' at 3 is passed
        // over.
        if (search < at.size() && at[search] == '"') {
            std::size_t q = at.find('"', search + 1);
            if (q == std::string_view::npos) {
                fail(at.substr(search), "expected a closing '\"'");
                return false;
            }
            search = q + 1;
        }
        // Among entries with this opening, the closing found earliest decides the shape: "[/x/]"
        // is a parallelogram, "[/x\]" a trapezoid. The search starts behind the opening, so its
        // own slash can't serve as part of the closing.
        std::size_t best = std::string_view::npos;
        const ShapeSyntax* chosen = nullptr;
        for (const ShapeSyntax& s : kShapes) {
            if (s.open != open->open)
                continue;
            std::size_t close = at.find(s.close, search);
            if (close != std::string_view::npos && close < best) {
                best = close;
                chosen = &s;
            }
        }
        if (!chosen) {
            fail(at, "expected '" + std::string(open->close) + "' to close the block's text");
            return false;
        }
        std::string_view text = trim(at.substr(text_start, best - text_start));
        b.label.syntax = LabelSyntax::Plain;
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
            text = text.substr(1, text.size() - 2);
            // Backticks mean Markdown only directly inside quotes; elsewhere they stay in the
            // text.
            if (text.size() >= 2 && text.front() == '`' && text.back() == '`') {
                text = text.substr(1, text.size() - 2);
                b.label.syntax = LabelSyntax::Markdown;
            }
        }
        if (text.size() > kMaxLabelBytes) {
            fail(at, "the text is too long (at most " + std::to_string(kMaxLabelBytes) + " bytes)");
            return false;
        }
        b.label.text = std::string(text);
        b.shape = chosen->shape;
        // `best` counts from the opening bracket, where i still stands, so the sum lands just
        // behind the closing.
        i += best + chosen->close.size();
        if (open->open == "<[") {
            // The arrow's direction follows in parentheses.
            std::string_view after = line.substr(i);
            std::size_t close = after.find(')');
            if (!after.starts_with("(") || close == std::string_view::npos) {
                fail(after, unexpected(after.substr(0, 1)) +
                                ", expected the arrow's direction, as in (right)");
                return false;
            }
            // One direction or a list of them ("x, down"); a list that mixes both axes draws
            // its horizontal part.
            bool left = false, right = false, up = false, down = false;
            // For "(right)" the ')' is at 6, so the list is the five characters from 1 and i later
            // moves on by 7.
            std::string_view list = after.substr(1, close - 1);
            while (true) {
                std::size_t comma = list.find(',');
                std::string_view dir = trim(list.substr(0, comma));
                if (dir == "right")
                    right = true;
                else if (dir == "left")
                    left = true;
                else if (dir == "up")
                    up = true;
                else if (dir == "down")
                    down = true;
                else if (dir == "x")
                    left = right = true;
                else if (dir == "y")
                    up = down = true;
                else
                    return fail(dir, unexpected(dir) + ", expected right, left, up, down, x or y"),
                           false;
                if (comma == std::string_view::npos)
                    break;
                list = list.substr(comma + 1);
            }
            // An empty or unknown direction has failed above, so at least one flag is set and the
            // last case can only be down. "(x, down)" gives Horizontal and "(right, up)" gives
            // Right, as the horizontal flags are tested first.
            b.arrow = left && right ? BlockArrow::Horizontal
                      : right       ? BlockArrow::Right
                      : left        ? BlockArrow::Left
                      : up && down  ? BlockArrow::Vertical
                      : up          ? BlockArrow::Up
                                    : BlockArrow::Down;
            i += close + 1;
        }
        return true;
    }

    // Adds a block to the open composite, or finds the one of that id.
    std::optional<std::size_t> add(Block b, std::string_view at) {
        // Spaces skip the lookup, so each is added as a new block.
        if (!b.space) {
            auto it = m_diagram.index.find(b.id);
            if (it != m_diagram.index.end()) {
                Block& known = m_diagram.blocks[it->second];
                // A bare mention, as in "a --> b", must not wipe the text and shape given earlier.
                // A mention that brings its own replaces them, and the block keeps its place and
                // parent either way.
                if (b.label.text != b.id || b.shape != NodeShape::Rect) {
                    known.label = b.label;
                    known.shape = b.shape;
                    known.arrow = b.arrow;
                }
                return it->second;
            }
        }
        // Checked after the lookup, so further mentions of known blocks still work at the limit.
        // The root and the spaces count towards it.
        if (m_diagram.blocks.size() >= kMaxNodes) {
            fail(at, "too many blocks (at most " + std::to_string(kMaxNodes) + ")");
            return std::nullopt;
        }
        // The index is fixed before the push and must match the block's final place, because the
        // parent's child list and the id index both store it. The id has to be indexed before the
        // block is moved away. The push may reallocate, so references into the vector don't
        // survive this call.
        std::size_t index = m_diagram.blocks.size();
        b.parent = int(m_open.back());
        m_diagram.blocks[m_open.back()].children.push_back(index);
        if (!b.space)
            m_diagram.index.emplace(b.id, index);
        m_diagram.blocks.push_back(std::move(b));
        return index;
    }

    // The whole body, not just the part from the offset, so error lines count from its start. It
    // is only a view, and the caller's text must outlive the parser.
    std::string_view m_text;
    // Start of the next line to read.
    std::size_t m_pos;
    BlockDiagram m_diagram;
    // Indices of the open composites, outermost first; the last one takes new blocks and
    // "columns".
    std::vector<std::size_t> m_open;
    // Once set it ends the loops in run() and sequence(), and run() returns it instead of the
    // diagram.
    std::optional<ParseError> m_error;
};

} // namespace

// `offset` is where the diagram keyword starts in `body` and must not lie past its end, or substr
// throws std::out_of_range.
std::variant<BlockDiagram, ParseError> parse_block_diagram(std::string_view body,
                                                           std::size_t offset) {
    return BlockParser(body, offset).run();
}

} // namespace mermaid
