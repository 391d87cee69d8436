// Text mode (\text and its relatives), explicit spaces and the math font commands.
#include "parser_state.h"

namespace mathtex::detail {

// Text mode: characters are kept with their spaces; $...$ switches back to math.
NodeList Parser::parse_text(Alphabet font, std::size_t position) {
    // Nested braces and nested font commands each call this method again, so the guard is taken on
    // entry, before a token is read.
    DepthGuard guard(*this, position);
    Token open = peek_skipping_spaces();
    NodeList out;
    // This one node is reused as the pending run. Characters collect in its text until flush
    // copies it to out, and its flags carry the font for every run made at this level.
    Node run = make(NodeKind::Text, open.position);
    run.flags = static_cast<std::uint32_t>(font);
    // Nothing is emitted for an empty run, so flushing twice in a row is harmless. It has to
    // happen before any other node is appended, or the text would land after it.
    auto flush = [&] {
        if (!run.text.empty())
            out.push_back(run);
        run.text.clear();
    };
    auto add_char = [&](const Token& t, char32_t ch) {
        if (run.text.empty())
            run.position = t.position;
        append_utf8(run.text, ch);
    };
    // Without a brace the argument is a single character, so in \text ab just the a is text. A
    // command or the end of input in this place is an error.
    if (open.kind != TokenKind::BeginGroup) {
        if (open.kind != TokenKind::Char)
            fail("missing argument", open.position);
        next();
        add_char(open, open.ch);
        flush();
        return out;
    }
    next();
    for (;;) {
        const Token t = next();
        switch (t.kind) {
        // The error points at the opening brace, which is easier to find than the end of the
        // input.
        case TokenKind::End:
            fail("missing '}' for the '{' here", open.position);
        case TokenKind::EndGroup:
            flush();
            return out;
        case TokenKind::Space:
            add_char(t, ' ');
            break;
        case TokenKind::Char:
            // A tie becomes a no-break space, U+00A0, and stays inside the run.
            add_char(t, t.ch == '~' ? 0xA0 : t.ch);
            break;
        case TokenKind::BeginGroup: {
            flush();
            // The recursive call begins by peeking for its own opening brace, so the consumed one
            // is put back. Without it the first letter inside would be taken as a one-character
            // argument.
            in_.push_back(t);
            NodeList inner = parse_text(font, t.position);
            out.insert(out.end(), inner.begin(), inner.end());
            break;
        }
        case TokenKind::MathShift: {
            flush();
            // The list stops at a token it leaves unread. The check below makes sure that it is
            // the closing $, and next() then consumes it.
            NodeList math = parse_list(Alphabet::MathDefault, Until::Any);
            if (peek().kind != TokenKind::MathShift)
                fail("missing '$' to end the formula inside the text", t.position);
            next();
            out.push_back(group_of(std::move(math), t.position));
            break;
        }
        case TokenKind::Command: {
            const std::string_view name = t.name;
            // This test comes before space_command, so a backslash followed by a space adds an
            // ordinary space to the run and not a separate space node.
            if (name.size() == 1 &&
                std::string_view("{}$%&_# ").find(name[0]) != std::string_view::npos) {
                add_char(t, name[0] == ' ' ? U' ' : static_cast<char32_t>(name[0]));
                break;
            }
            if (auto inner_font = text_font(name, font)) {
                flush();
                NodeList inner = parse_text(*inner_font, t.position);
                out.insert(out.end(), inner.begin(), inner.end());
                break;
            }
            if (auto space = space_command(name, t)) {
                flush();
                out.push_back(*space);
                break;
            }
            if (name == "textbackslash") {
                add_char(t, '\\');
                break;
            }
            fail(command_text(name, " is not allowed in text"), t.position);
        }
        default:
            fail("this is not allowed in text", t.position);
        }
        // The limit counts UTF-8 bytes in the pending run, and a flush starts the count again.
        if (run.text.size() > 100000)
            fail("text is too long", t.position);
    }
}

// Fonts replace each other and do not combine: \textit inside \textbf gives Italic. \text and
// \mbox keep the current font, while \textnormal goes back to Roman.
std::optional<Alphabet> Parser::text_font(std::string_view name, Alphabet current) {
    if (name == "text" || name == "mbox" || name == "hbox" || name == "textnormal" ||
        name == "textup")
        return name == "textnormal" ? Alphabet::Roman : current;
    if (name == "textrm")
        return Alphabet::Roman;
    if (name == "textbf")
        return Alphabet::Bold;
    if (name == "textit" || name == "emph")
        return Alphabet::Italic;
    if (name == "textsf")
        return Alphabet::SansSerif;
    if (name == "texttt")
        return Alphabet::Monospace;
    return std::nullopt;
}

// The token supplies the position for the node. For an unknown name nothing is read, so the caller
// can go on to try other meanings.
std::optional<Node> Parser::space_command(std::string_view name, const Token& t) {
    struct SpaceEntry {
        std::string_view name;
        float amount;
        bool mu;
    };
    // Rows with mu set are in math units, 18 to the em in TeX, and negative amounts pull
    // neighbours together. The other rows count quads, so \qquad is 2.
    static constexpr SpaceEntry spaces[] = {
        {",", 3, true},
        {":", 4, true},
        {">", 4, true},
        {";", 5, true},
        {"!", -3, true},
        {" ", 0.25f, false},
        {"quad", 1, false},
        {"qquad", 2, false},
        {"enspace", 0.5f, false},
        {"enskip", 0.5f, false},
        {"thinspace", 3, true},
        {"medspace", 4, true},
        {"thickspace", 5, true},
        {"negthinspace", -3, true},
        {"negmedspace", -4, true},
        {"negthickspace", -5, true},
        {"nobreakspace", 0.25f, false},
        {"space", 0.25f, false},
    };
    for (const auto& entry : spaces)
        if (entry.name == name)
            return make_space(entry.amount, entry.mu, t.position);
    if (name == "hspace" || name == "kern" || name == "hskip" || name == "mkern" ||
        name == "mskip") {
        // The star is consumed and makes no difference to the result.
        if (name == "hspace" && peek().is_char('*'))
            next();
        // The unit comes from the dimension that was read, not from the command name, so \kern and
        // \mkern share this path.
        const Dimension d = read_dimension();
        return make_space(d.amount, d.mu, t.position);
    }
    return std::nullopt;
}

// Several names share one alphabet, such as \mathcal and \mathscr. \mathnormal returns
// MathDefault, which is a real answer and differs from the empty result for an unknown name.
std::optional<Alphabet> Parser::math_font_command(std::string_view name) {
    if (name == "mathrm" || name == "mathup")
        return Alphabet::Roman;
    if (name == "mathit" || name == "mathnormal")
        return name == "mathit" ? Alphabet::Italic : Alphabet::MathDefault;
    if (name == "mathbf" || name == "bold")
        return Alphabet::Bold;
    if (name == "boldsymbol" || name == "bm" || name == "mathbfit" || name == "pmb")
        return Alphabet::BoldItalic;
    if (name == "mathsf")
        return Alphabet::SansSerif;
    if (name == "mathtt")
        return Alphabet::Monospace;
    if (name == "mathcal" || name == "mathscr")
        return Alphabet::Script;
    if (name == "mathbb" || name == "Bbb")
        return Alphabet::DoubleStruck;
    if (name == "mathfrak" || name == "frak")
        return Alphabet::Fraktur;
    return std::nullopt;
}

} // namespace mathtex::detail
