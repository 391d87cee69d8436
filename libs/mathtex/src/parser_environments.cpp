// Environments: matrices, cases, aligned and gathered rows, arrays with rules.
#include "parser_state.h"

#include "symbols.h"

namespace mathtex::detail {

// Reads an environment from its name to the matching \end and returns an array node, a fenced
// array or, for a plain equation, a group. The name selects the column, style and gap settings of
// a layout, and array-like environments fill in their columns from a written specification. The
// shared row loop then collects the cells and completes the layout with row counts, rules and gaps
// before handing it to the node. \substack enters that same loop directly, with an empty name.
Node Parser::parse_environment(const Token& begin, Alphabet font) {
    const std::size_t name_position = peek_skipping_spaces().position;
    std::string name = read_string_argument();
    auto layout = std::make_shared<ArrayLayout>();
    char32_t left = 0, right = 0;
    std::string_view base = name;
    // The star is dropped only for choosing the layout. The full name is kept, so \begin{align*}
    // must be closed by \end{align*}.
    if (base.ends_with("*"))
        base.remove_suffix(1);
    if (base == "matrix" || base == "pmatrix" || base == "bmatrix" || base == "Bmatrix" ||
        base == "vmatrix" || base == "Vmatrix") {
        layout->columns = {ColumnAlign::Center};
        const char kind = base[0];
        left = kind == 'p'   ? '('
               : kind == 'b' ? '['
               : kind == 'B' ? '{'
               : kind == 'v' ? '|'
               : kind == 'V' ? 0x2016
                             : 0;
        right = kind == 'p'   ? ')'
                : kind == 'b' ? ']'
                : kind == 'B' ? '}'
                : kind == 'v' ? '|'
                : kind == 'V' ? 0x2016
                              : 0;
    } else if (base == "smallmatrix") {
        layout->columns = {ColumnAlign::Center};
        layout->cell_style = ScriptStyle::Script;
        layout->column_gap_em = 0.55f;
        layout->row_stretch = 0.5f;
    } else if (base == "cases" || base == "dcases" || base == "rcases") {
        layout->columns = {ColumnAlign::Left, ColumnAlign::Left};
        // The brace is on one side only, left for cases and dcases, right for rcases. The other
        // delimiter stays 0.
        layout->cases_gap = true;
        layout->column_gap_em = 1;
        if (base == "dcases")
            layout->cell_style = ScriptStyle::Display;
        (base == "rcases" ? right : left) = base == "rcases" ? '}' : '{';
    } else if (base == "aligned" || base == "align" || base == "split" || base == "alignedat" ||
               base == "alignat") {
        if (base.starts_with("aligna"))
            read_string_argument();
        // A right-aligned column followed by a left-aligned one with no gap makes both sides meet
        // at the & mark.
        layout->columns = {ColumnAlign::Right, ColumnAlign::Left};
        layout->alternate_align = true;
        layout->cell_style = ScriptStyle::Display;
        layout->column_gap_em = 0;
        layout->jot_em = 0.3f;
    } else if (base == "gathered" || base == "gather") {
        layout->columns = {ColumnAlign::Center};
        layout->cell_style = ScriptStyle::Display;
        layout->jot_em = 0.3f;
    } else if (base == "array" || base == "subarray" || base == "darray") {
        // The position is taken before the argument is read, so that errors in the specification
        // point at it and not at what follows.
        const std::size_t spec_position = peek_skipping_spaces().position;
        parse_column_spec(read_string_argument(), *layout, spec_position);
        if (base == "subarray") {
            layout->cell_style = ScriptStyle::Script;
            layout->column_gap_em = 0;
            layout->row_stretch = 0.5f;
        } else {
            layout->outer_gap_em = 0.5f;
            if (base == "darray")
                layout->cell_style = ScriptStyle::Display;
        }
    } else if (base == "equation" || base == "displaymath") {
        // An equation has no rows or cells: its body is one list, and the function returns from
        // this branch without using the layout. As the row loop is bypassed, \end and its name are
        // checked here.
        NodeList body = parse_list(font, Until::Any);
        const Token end = peek();
        if (!end.is_command("end"))
            fail(end.kind == TokenKind::End ? "missing \\end{" + name + "}" : "unexpected input",
                 end.kind == TokenKind::End ? begin.position : end.position);
        next();
        const std::size_t end_position = peek_skipping_spaces().position;
        if (read_string_argument() != name)
            fail("\\begin{" + name + "} ended by another \\end", end_position);
        return group_of(std::move(body), begin.position);
    } else {
        fail("unknown environment '" + name + "'", name_position);
    }
    Node array =
        parse_array_body(std::move(layout), font, name, begin.position, base == "subarray");
    // Environments without delimiters return the bare array. One delimiter is enough to need the
    // LeftRight wrapper, which is how cases gets its single brace.
    if (left == 0 && right == 0)
        return array;
    Node fenced = make(NodeKind::LeftRight, begin.position);
    fenced.atom = AtomClass::Inner;
    fenced.delims = {left, right};
    fenced.lists.emplace_back();
    fenced.lists[0].push_back(std::move(array));
    return fenced;
}

namespace {

// Writes out *{n}{cols} repetitions; nullopt when they are malformed or too many.
std::optional<std::string> expand_column_repeats(std::string_view spec) {
    std::string out;
    // Everything but a star is copied through. For *{3}{c}| the count lies between positions 1 and
    // 3 and the body between 4 and 6, so ccc is added and the scan resumes at the bar.
    for (std::size_t i = 0; i < spec.size(); ++i) {
        if (spec[i] != '*') {
            out += spec[i];
            continue;
        }
        const std::size_t count_open = spec.find('{', i);
        const std::size_t count_close = spec.find('}', count_open);
        // The count brace must follow the star directly, and the body brace must follow the count.
        // A failed find gives npos, which these tests reject before any substr uses it.
        if (count_open != i + 1 || count_close == std::string_view::npos ||
            count_close + 1 >= spec.size() || spec[count_close + 1] != '{')
            return std::nullopt;
        int count = 0;
        for (char d : spec.substr(count_open + 1, count_close - count_open - 1)) {
            // The limit is tested after each digit, so a long run of digits is refused before
            // count can overflow. 100 repeats are accepted, 101 are not.
            if (d < '0' || d > '9' || (count = count * 10 + (d - '0')) > 100)
                return std::nullopt;
        }
        const std::size_t body_close = spec.find('}', count_close + 2);
        if (body_close == std::string_view::npos)
            return std::nullopt;
        const std::string_view body = spec.substr(count_close + 2, body_close - count_close - 2);
        for (int n = 0; n < count; ++n)
            out += body;
        // The total is limited as well as each count, because several repeats in a row would add
        // up.
        if (out.size() > 1000)
            return std::nullopt;
        i = body_close;
    }
    return out;
}

} // namespace

void Parser::parse_column_spec(std::string_view written, ArrayLayout& layout,
                               std::size_t position) {
    const std::optional<std::string> expanded = expand_column_repeats(written);
    if (!expanded)
        fail("bad column specification", position);
    const std::string_view spec = *expanded;
    layout.columns.clear();
    // There is one rule slot before each column and one after the last. The list starts with a
    // single slot and grows by one per column, so l|c gives 0, 1, 0.
    layout.rules.assign(1, 0);
    for (std::size_t i = 0; i < spec.size(); ++i) {
        const char c = spec[i];
        if (c == ' ')
            continue;
        if (c == 'l' || c == 'c' || c == 'r') {
            layout.columns.push_back(c == 'l'   ? ColumnAlign::Left
                                     : c == 'c' ? ColumnAlign::Center
                                                : ColumnAlign::Right);
            layout.rules.push_back(0);
        } else if (c == '|' || c == ':') {
            // The last slot is the gap reached so far: left of the first column at the start,
            // right of the latest column afterwards.
            layout.rules.back() = 1;
        } else if (c == 'p' || c == 'm' || c == 'b') {
            // Paragraph columns are treated as left-aligned, and their width is skipped up to the
            // closing brace without being used.
            layout.columns.push_back(ColumnAlign::Left);
            layout.rules.push_back(0);
            const std::size_t close = spec.find('}', i);
            if (close == std::string_view::npos)
                fail("bad column specification", position);
            i = close;
        } else {
            fail("bad column specification", position);
        }
    }
    if (layout.columns.empty())
        fail("the column specification has no columns", position);
}

// The optional [dim] after \\: extra space below the row, in em.
float Parser::read_row_gap(std::size_t position) {
    if (!peek().is_char('['))
        return 0;
    next();
    std::string text;
    // Only characters and spaces may stand in the brackets. The end of the input is neither, so a
    // missing ] fails here instead of looping on.
    for (Token c = next(); !c.is_char(']'); c = next()) {
        if (c.kind != TokenKind::Char && c.kind != TokenKind::Space)
            fail("bad row spacing", c.position);
        append_utf8(text, c.kind == TokenKind::Space ? U' ' : c.ch);
    }
    const Dimension d = parse_dimension_text(text, position);
    // The result is in em: [9mu] gives 0.5.
    return d.mu ? d.amount / 18 : d.amount;
}

// Rows of cells up to \end{name} (or the closing brace of \substack).
Node Parser::parse_array_body(std::shared_ptr<ArrayLayout> layout, Alphabet font,
                              const std::string& name, std::size_t position, bool inherit_style) {
    // Arrays can be nested within cells, so each one counts towards the parser's nesting limit
    // until this function is left.
    DepthGuard guard(*this, position);
    std::vector<std::vector<NodeList>> rows;
    std::vector<std::uint8_t> hlines;
    std::vector<float> gaps;
    std::vector<NodeList> row;
    std::uint8_t pending_lines = 0;
    std::size_t cells = 0;
    for (;;) {
        // Rules are looked for only before the first cell of a row. They are counted, so two
        // \hline commands in a row give 2.
        if (row.empty()) {
            for (Token t = peek_skipping_spaces();
                 t.is_command("hline") || t.is_command("hdashline"); t = peek_skipping_spaces()) {
                next();
                ++pending_lines;
            }
        }
        NodeList cell = parse_list(font, Until::Any);
        // An empty atom is put before the content of every second cell, so that a relation at its
        // start, as in a &= b, has a left neighbour and gets its normal spacing. The first cell is
        // untouched, which keeps the empty-row test below valid.
        if (layout->alternate_align && row.size() % 2 == 1)
            cell.insert(cell.begin(), group_of({}, position));
        if (++cells > kMaxArrayCells)
            fail("the environment has too many cells", position);
        row.push_back(std::move(cell));
        const Token t = peek();
        if (t.kind == TokenKind::AlignTab) {
            next();
            continue;
        }
        const bool ends_row = t.is_command("\\") || t.is_command("cr");
        // A named environment ends at \end, the unnamed one at a closing brace. What stops the
        // cell is only peeked at, so each case below decides whether to consume it.
        const bool ends_all = name.empty() ? t.kind == TokenKind::EndGroup : t.is_command("end");
        if (!ends_row && !ends_all) {
            if (t.kind == TokenKind::End)
                fail(name.empty() ? "missing '}'" : "missing \\end{" + name + "}", position);
            fail_at_stop(t);
        }
        float gap = 0;
        if (ends_row) {
            next();
            gap = read_row_gap(t.position);
        }
        // A final \\ before \end adds no empty row.
        const bool empty_row = row.size() == 1 && row[0].empty();
        if (!(ends_all && empty_row && !rows.empty())) {
            rows.push_back(std::move(row));
            hlines.push_back(pending_lines);
            gaps.push_back(gap);
            pending_lines = 0;
        } else if (!gaps.empty()) {
            gaps.back() += gap;
        }
        row.clear();
        if (ends_row) {
            // a trailing \\ followed by \hline or \end
            continue;
        }
        if (ends_all) {
            if (!name.empty()) {
                next();
                const std::size_t end_position = peek_skipping_spaces().position;
                const std::string end_name = read_string_argument();
                if (end_name != name)
                    fail("\\begin{" + name + "} ended by \\end{" + end_name + "}", end_position);
            }
            break;
        }
    }
    // This adds the lines below the last row, so hlines has one entry more than there are rows.
    hlines.push_back(pending_lines);
    std::uint32_t cols = 0;
    for (const auto& r : rows)
        cols = std::max<std::uint32_t>(cols, static_cast<std::uint32_t>(r.size()));
    Node node = make(NodeKind::Array, position);
    layout->rows = static_cast<std::uint32_t>(rows.size());
    layout->cols = cols;
    layout->hlines = std::move(hlines);
    layout->row_gaps_em = std::move(gaps);
    // Layouts that did not come from a column specification have no rule slots yet. Zeros are
    // added so that there is one more slot than columns.
    if (layout->rules.size() < layout->columns.size() + 1)
        layout->rules.resize(layout->columns.size() + 1, 0);
    node.flags = inherit_style ? 1 : 0;
    for (auto& r : rows) {
        // Short rows are padded with empty cells to the longest one. The flat list then holds rows
        // times cols entries, with the cell at row r and column c at index r * cols + c.
        r.resize(cols);
        for (auto& cell : r)
            node.lists.push_back(std::move(cell));
    }
    // The layout is handed over last, after its counts, lines and gaps have been filled in, since
    // the local pointer is empty after the move.
    node.array = std::move(layout);
    return node;
}

} // namespace mathtex::detail
