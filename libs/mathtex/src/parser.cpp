/*
 * Recursive-descent parser that turns expanded tokens into a tree of Node lists. run() reads the
 * top level through parse_list, which handles the commands that affect the rest of a list and
 * gives the remainder to parse_atom; that reads a nucleus and attaches its scripts, and braces
 * lead back into parse_list. A list ends at a stop token that stays unread, so the caller decides
 * whether it is the one it wanted. Errors travel by exception: fail() records an Error and throws,
 * and run() turns it into the returned Result.
 */
#include "parser.h"

#include "parser_state.h"
#include "symbols.h"

#include <charconv>
#include <cmath>

namespace mathtex::detail {

// The tree is one Group whose lists[0] is the whole formula. fail() and check_expander() fill
// error_ before they throw ParseFailure, which is why the handler can dereference it.
Result<Formula> Parser::run() {
    try {
        auto root = std::make_shared<Node>(make(NodeKind::Group, 0));
        root->lists.push_back(parse_list(Alphabet::MathDefault, Until::Any));
        Token t = peek();
        // \cr ends a list too but does not count as a line break here, so it falls through to
        // fail_at_stop.
        if (t.is_command("\\") || t.is_command("newline")) {
            // Line breaks outside an environment stack the lines centred, as gathered does.
            auto layout = std::make_shared<ArrayLayout>();
            layout->columns = {ColumnAlign::Center};
            layout->cell_style = ScriptStyle::Display;
            layout->jot_em = 0.3f;
            std::vector<NodeList> lines;
            std::vector<float> gaps;
            lines.push_back(std::move(root->lists[0]));
            while (t.is_command("\\") || t.is_command("newline")) {
                next();
                gaps.push_back(t.is_command("\\") ? read_row_gap(t.position) : 0.0f);
                lines.push_back(parse_list(Alphabet::MathDefault, Until::Any));
                t = peek();
            }
            if (lines.size() > 1 && lines.back().empty())
                lines.pop_back();
            gaps.resize(lines.size(), 0.0f);
            Node array = make(NodeKind::Array, 0);
            layout->rows = static_cast<std::uint32_t>(lines.size());
            layout->cols = 1;
            // Both rule arrays need one slot more than there are rows or columns, for the outer
            // edges. With a single column that makes two vertical slots.
            layout->hlines.assign(lines.size() + 1, 0);
            layout->row_gaps_em = std::move(gaps);
            layout->rules.assign(2, 0);
            array.lists = std::move(lines);
            array.array = std::move(layout);
            root->lists[0].clear();
            root->lists[0].push_back(std::move(array));
        }
        if (t.kind != TokenKind::End)
            fail_at_stop(t);
        return Formula(std::move(root));
    } catch (const ParseFailure&) {
        return *error_;
    }
}

// Does not return. An expander error takes precedence, since what the parser tripped over may only
// be its consequence; otherwise the first recorded error is kept. Callers rely on the throw and
// have no return or break after a call.
void Parser::fail(std::string message, std::size_t position) {
    if (in_.error())
        error_ = in_.error();
    else if (!error_)
        error_ = Error{std::move(message), position};
    throw ParseFailure{};
}

// Run after each token taken through next() or peek(), so an expander error ends parsing at once.
// Code that calls in_.next_unexpanded() directly bypasses this check; such an error then surfaces
// at the next checked token or in fail().
void Parser::check_expander() {
    if (in_.error()) {
        error_ = in_.error();
        throw ParseFailure{};
    }
}

Token Parser::next() {
    Token t = in_.next();
    check_expander();
    return t;
}

Token Parser::peek() {
    Token t = in_.peek();
    check_expander();
    return t;
}

// The spaces are consumed even if the caller does not want what follows; the returned token itself
// is still unread.
Token Parser::peek_skipping_spaces() {
    for (;;) {
        Token t = peek();
        if (t.kind != TokenKind::Space)
            return t;
        next();
    }
}

// A terminator that nobody was waiting for.
void Parser::fail_at_stop(const Token& t) {
    // The cases need no break because fail() throws. Tokens that take more than their kind to tell
    // apart leave through default and are tested below.
    switch (t.kind) {
    case TokenKind::EndGroup:
        fail("unmatched '}'", t.position);
    case TokenKind::AlignTab:
        fail("'&' is only allowed inside an environment", t.position);
    case TokenKind::MathShift:
        fail("unexpected '$'", t.position);
    case TokenKind::End:
        fail("unexpected end of formula", t.position);
    default:
        break;
    }
    if (t.is_command("right"))
        fail("\\right without a matching \\left", t.position);
    if (t.is_command("middle"))
        fail("\\middle outside \\left ... \\right", t.position);
    if (t.is_command("end"))
        fail("\\end without a matching \\begin", t.position);
    if (t.is_command("\\") || t.is_command("cr"))
        fail("'\\\\' is only allowed inside an environment", t.position);
    if (t.is_char(']'))
        fail("unexpected ']'", t.position);
    fail("unexpected input", t.position);
}

// Tells whether t ends a list, without taking it. A ']' does so only while an optional argument is
// being read; elsewhere it is an ordinary character, so "[0,1]" works as plain input.
bool Parser::stops_list(const Token& t, Until until) {
    switch (t.kind) {
    case TokenKind::End:
    case TokenKind::EndGroup:
    case TokenKind::AlignTab:
    case TokenKind::MathShift:
        return true;
    case TokenKind::Char:
        return until == Until::Bracket && t.ch == ']';
    case TokenKind::Command:
        return t.name == "right" || t.name == "middle" || t.name == "end" || t.name == "\\" ||
               t.name == "cr" || t.name == "newline";
    default:
        return false;
    }
}

// Returns with the stop token unread, and an empty list if it comes first. font is a by-value
// copy, so a switch such as \bf lasts to the end of this list and is undone when the enclosing
// group returns.
NodeList Parser::parse_list(Alphabet font, Until until) {
    DepthGuard guard(*this, peek().position);
    NodeList list;
    for (;;) {
        const Token t = peek();
        if (t.kind == TokenKind::Space) {
            next();
            continue;
        }
        if (stops_list(t, until))
            return list;
        if (t.kind == TokenKind::Command) {
            const std::string_view name = t.name;
            // These are infix: all that this list has gathered so far becomes the numerator, and
            // the recursive call reads the denominator up to the same stop. The fraction is then
            // the only node of the list. In "a+b \over c" the numerator is a+b; in "a \over b
            // \over c" the recursion meets the second \over, giving a over (b over c).
            if (name == "over" || name == "choose" || name == "atop" || name == "brace" ||
                name == "brack") {
                next();
                Node fraction = make(NodeKind::Fraction, t.position);
                if (name != "over")
                    fraction.flags |= kFracNoBar;
                if (name == "choose")
                    fraction.delims = {'(', ')'};
                else if (name == "brace")
                    fraction.delims = {'{', '}'};
                else if (name == "brack")
                    fraction.delims = {'[', ']'};
                fraction.lists.push_back(std::move(list));
                fraction.lists.push_back(parse_list(font, until));
                NodeList result;
                result.push_back(std::move(fraction));
                return result;
            }
            // The colour holds for the rest of the list. The recursive call reads that rest up to
            // the stop token, so nothing is left for this loop and it returns at once.
            if (name == "color") {
                next();
                Node color = make(NodeKind::Color, t.position);
                color.rgb = read_color();
                color.lists.push_back(parse_list(font, until));
                list.push_back(std::move(color));
                return list;
            }
            if (auto switched = font_switch(name)) {
                next();
                font = *switched;
                continue;
            }
            // Unlike a colour, a style switch does not wrap what follows. It is a marker in the
            // list that applies to the nodes after it.
            if (name == "displaystyle" || name == "textstyle" || name == "scriptstyle" ||
                name == "scriptscriptstyle") {
                next();
                Node node = make(NodeKind::StyleSwitch, t.position);
                node.style = name == "displaystyle"  ? ScriptStyle::Display
                             : name == "textstyle"   ? ScriptStyle::Text
                             : name == "scriptstyle" ? ScriptStyle::Script
                                                     : ScriptStyle::ScriptScript;
                list.push_back(std::move(node));
                continue;
            }
            if (name == "def" || name == "gdef" || name == "newcommand" || name == "renewcommand" ||
                name == "providecommand") {
                next();
                define_macro(t);
                continue;
            }
            // parse_atom takes \limits and \nolimits that follow an atom, so one that gets here
            // has nothing in front of it to act on.
            if (name == "limits" || name == "nolimits")
                fail(command_text(name, " must follow an operator"), t.position);
            if (name == "relax" || name == "nonumber" || name == "notag") {
                next();
                continue;
            }
        }
        list.push_back(parse_atom(font));
        // Counts the nodes of this one list; nested lists have their own count.
        if (list.size() > kMaxArrayCells * 10)
            fail("formula is too long", t.position);
    }
}

std::optional<Alphabet> Parser::font_switch(std::string_view name) {
    if (name == "rm")
        return Alphabet::Roman;
    if (name == "bf")
        return Alphabet::Bold;
    if (name == "it")
        return Alphabet::Italic;
    if (name == "sf")
        return Alphabet::SansSerif;
    if (name == "tt")
        return Alphabet::Monospace;
    if (name == "cal")
        return Alphabet::Script;
    return std::nullopt;
}

// Groups and over/under constructs qualify only if they were given class Op; the two operator
// kinds qualify whatever their class.
bool Parser::is_operator(const Node& node) {
    return node.kind == NodeKind::BigOp || node.kind == NodeKind::NamedOp ||
           (node.atom == AtomClass::Op &&
            (node.kind == NodeKind::Group || node.kind == NodeKind::OverUnder));
}

// One atom with its scripts.
Node Parser::parse_atom(Alphabet font) {
    // A script with nothing before it gets an empty group as its base, so "^2" parses, and so does
    // a leading prime.
    Token first = peek();
    Node nucleus;
    if (first.kind == TokenKind::Superscript || first.kind == TokenKind::Subscript ||
        first.is_char('\''))
        nucleus = group_of({}, first.position);
    else
        nucleus = parse_nucleus(font);

    Node scripts = make(NodeKind::Scripts, first.position);
    NodeList sup, sub;
    // Accepts scripts in either order and at most one of each, so x_1^2 and x^2_1 give the same
    // node. \limits may stand before, between or after them, and the last one wins.
    for (;;) {
        const Token t = peek_skipping_spaces();
        if (t.is_command("limits") || t.is_command("nolimits")) {
            next();
            if (!is_operator(nucleus))
                fail(command_text(t.name, " must follow an operator"), t.position);
            nucleus.limits = t.name == "limits" ? LimitsMode::Limits : LimitsMode::NoLimits;
            continue;
        }
        // Primes are the start of a superscript, and a '^' right after them adds to it: x''^2
        // yields a superscript of two primes and a 2. The reverse, x^2', is a double superscript
        // because has_sup is already set.
        if (t.is_char('\'')) {
            if (scripts.has_sup)
                fail("double superscript", t.position);
            while (peek().is_char('\'')) {
                Token prime = next();
                sup.push_back(make_char(0x2032, AtomClass::Ord, prime.position));
                sup.back().flags = kPrime;
            }
            if (peek().kind == TokenKind::Superscript) {
                next();
                NodeList more = parse_argument(font);
                for (Node& node : more)
                    sup.push_back(std::move(node));
            }
            scripts.has_sup = true;
            continue;
        }
        if (t.kind == TokenKind::Superscript || t.kind == TokenKind::Subscript) {
            next();
            const bool up = t.kind == TokenKind::Superscript;
            if (up ? scripts.has_sup : scripts.has_sub)
                fail(up ? "double superscript" : "double subscript", t.position);
            (up ? sup : sub) = parse_argument(font);
            (up ? scripts.has_sup : scripts.has_sub) = true;
            continue;
        }
        break;
    }
    // The flags decide this, not the lists, because x^{} has an empty superscript that still
    // counts. An atom without scripts is returned bare, so a Scripts node has at least one.
    if (!scripts.has_sup && !scripts.has_sub)
        return nucleus;
    // The scripted atom takes the class of its base, so x^2 is spaced like x. The class must be
    // copied before the nucleus is moved away below.
    scripts.atom = nucleus.atom;
    scripts.lists.resize(3);
    scripts.lists[0].push_back(std::move(nucleus));
    scripts.lists[1] = std::move(sup);
    scripts.lists[2] = std::move(sub);
    return scripts;
}

// A mandatory argument: a braced group or a single token's worth.
NodeList Parser::parse_argument(Alphabet font) {
    // Without braces only one nucleus is taken: x^23 raises the 2 and leaves the 3 as the next
    // atom. Reading a nucleus and not an atom leaves later scripts to the outer base, so in x^a_b
    // the b is a subscript of x. With braces, the contents are returned without a Group around
    // them.
    const Token t = peek_skipping_spaces();
    if (t.kind == TokenKind::BeginGroup) {
        next();
        NodeList list = parse_list(font, Until::Any);
        expect_end_group(t.position);
        return list;
    }
    // These tokens cannot start an argument. Checking here gives a clearer message than the one
    // parse_nucleus would end in.
    if (stops_list(t, Until::Any) || t.kind == TokenKind::Superscript ||
        t.kind == TokenKind::Subscript)
        fail("missing argument", t.position);
    NodeList list;
    list.push_back(parse_nucleus(font));
    return list;
}

// If the input ran out, the error points at the opening brace, which helps more than the end of
// the text. Any other stop token is itself the culprit and is reported where it stands.
void Parser::expect_end_group(std::size_t open_position) {
    const Token t = peek();
    if (t.kind != TokenKind::EndGroup) {
        if (t.kind == TokenKind::End)
            fail("missing '}' for the '{' here", open_position);
        fail_at_stop(t);
    }
    next();
}

// [ ... ] after a command, if present.
std::optional<NodeList> Parser::parse_optional(Alphabet font) {
    // The first ']' at this level closes the argument, even after an inner '['. One inside braces
    // does not, because a braced list is read with Until::Any: in [{]}] the last bracket is the
    // closing one.
    if (!peek_skipping_spaces().is_char('['))
        return std::nullopt;
    const Token open = next();
    NodeList list = parse_list(font, Until::Bracket);
    if (!peek().is_char(']'))
        fail("missing ']' for the '[' here", open.position);
    next();
    return list;
}

// The raw text of a braced argument (for names, colours, dimensions, column specs).
std::string Parser::read_string_argument() {
    Token t = peek_skipping_spaces();
    std::string out;
    // Without braces a single character is the whole argument; a command is refused.
    if (t.kind != TokenKind::BeginGroup) {
        if (t.kind != TokenKind::Char)
            fail("missing argument", t.position);
        next();
        append_utf8(out, t.ch);
        return out;
    }
    next();
    int depth = 1;
    for (;;) {
        // Unexpanded, so a macro name inside the argument stays as written. Inner braces are kept
        // and only the outer pair is dropped: {a{b}c} gives "a{b}c".
        Token token = in_.next_unexpanded();
        switch (token.kind) {
        case TokenKind::End:
            fail("missing '}' for the '{' here", t.position);
        case TokenKind::BeginGroup:
            ++depth;
            out += '{';
            break;
        case TokenKind::EndGroup:
            if (--depth == 0)
                return out;
            out += '}';
            break;
        case TokenKind::Space:
            out += ' ';
            break;
        case TokenKind::Char:
            append_utf8(out, token.ch);
            break;
        case TokenKind::Command:
            out += '\\';
            out += token.name;
            break;
        case TokenKind::Superscript:
            out += '^';
            break;
        case TokenKind::Subscript:
            out += '_';
            break;
        case TokenKind::AlignTab:
            out += '&';
            break;
        case TokenKind::MathShift:
            out += '$';
            break;
        case TokenKind::Parameter:
            out += '#';
            break;
        }
        // Bounds the text to about 4096 bytes, checked after each token.
        if (out.size() > 4096)
            fail("argument is too long", t.position);
    }
}

std::uint32_t Parser::read_color() {
    // Taken before the argument is read, so that an unknown colour is reported where its name
    // starts.
    const std::size_t position = peek_skipping_spaces().position;
    const std::string name = read_string_argument();
    auto rgb = parse_color(name);
    if (!rgb)
        fail("unknown colour '" + name + "'", position);
    return *rgb;
}

// Converts text such as "-12pt" to ems: the sign is stripped, 12 is multiplied by 0.1, and the
// result is -1.2. Values in mu keep their number and set d.mu, as they are converted at layout.
Dimension Parser::parse_dimension_text(std::string_view text, std::size_t position) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    bool negative = false;
    // Each '-' flips the sign, so "--3pt" is positive. The signs are removed by hand because
    // from_chars does not accept a leading '+'.
    while (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative ^= text.front() == '-';
        text.remove_prefix(1);
    }
    std::size_t end = 0;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.'))
        ++end;
    float value = 0;
    if (end > 0) {
        std::string number(text.substr(0, end));
        // A lone "." counts as zero, which from_chars would reject.
        if (number == ".")
            number = "0";
        auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
        // The scan above also collects repeated dots. For "1.2.3" from_chars stops at the second
        // dot, so ptr falls short of the end and the number is refused.
        if (ec != std::errc() || ptr != number.data() + number.size())
            fail("bad number in dimension", position);
    } else {
        fail("missing number in dimension", position);
    }
    text.remove_prefix(end);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // Ems per unit, for an em of 10pt: 1in is 72.27pt, hence 7.227.
    static constexpr std::pair<std::string_view, float> units[] = {
        {"em", 1.0f},      {"ex", 0.431f}, {"pt", 0.1f},         {"mu", 1.0f / 18}, {"px", 0.1f},
        {"bp", 0.100375f}, {"pc", 1.2f},   {"mm", 0.28453f},     {"cm", 2.8453f},   {"in", 7.227f},
        {"dd", 0.107f},    {"cc", 1.284f}, {"sp", 0.1f / 65536}, {"nd", 0.1066f},   {"nc", 1.279f},
    };
    for (const auto& [unit, factor] : units) {
        if (text == unit) {
            Dimension d;
            d.mu = unit == "mu";
            d.amount = (negative ? -value : value) * (d.mu ? 1.0f : factor);
            // The limit is in ems, so mu are divided by 18 first: 36mu is tested as 2.
            if (!std::isfinite(d.amount) ||
                std::fabs(d.mu ? d.amount / 18 : d.amount) > kMaxExtentEm)
                fail("dimension is too large", position);
            return d;
        }
    }
    fail("unknown unit in dimension", position);
}

// A dimension written after \kern, \mkern, \hskip: braced or inline ("3mu", "-0.5em").
Dimension Parser::read_dimension() {
    const Token t = peek_skipping_spaces();
    if (t.kind == TokenKind::BeginGroup)
        return parse_dimension_text(read_string_argument(), t.position);
    std::string text;
    int letters = 0;
    // Units have two letters, so reading stops after the second and "3mux" leaves the x in the
    // formula. Spaces are skipped until the first letter, which lets "3 mu" through as "3mu". The
    // character that ends the loop is not taken.
    while (letters < 2) {
        Token c = peek();
        if (c.kind != TokenKind::Char && !(c.kind == TokenKind::Space && letters == 0))
            break;
        if (c.kind == TokenKind::Char) {
            const bool letter = (c.ch >= 'a' && c.ch <= 'z');
            const bool numeric =
                (c.ch >= '0' && c.ch <= '9') || c.ch == '.' || c.ch == '-' || c.ch == '+';
            if (!letter && !numeric)
                break;
            if (letter)
                ++letters;
            else if (letters > 0)
                break;
            append_utf8(text, c.ch);
        }
        next();
    }
    return parse_dimension_text(text, t.position);
}

char32_t Parser::read_delimiter(const Token& command) {
    const Token t = peek_skipping_spaces();
    next();
    if (t.kind == TokenKind::Char) {
        const char32_t ch = t.ch;
        // 0 stands for an empty delimiter, as in \left. or \right., and still takes a place in
        // delims.
        if (ch == '.')
            return 0;
        // '<' and '>' become the angle brackets U+27E8 and U+27E9, since as delimiters they are
        // not relations.
        if (is_delimiter_char(ch))
            return ch == '<' ? 0x27E8 : ch == '>' ? 0x27E9 : ch;
    } else if (t.kind == TokenKind::Command) {
        if (auto ch = find_delimiter_name(t.name))
            return *ch;
    }
    fail("missing or unknown delimiter after \\" + std::string(command.name), t.position);
}

// Reads \def\x#1#2{...} or \newcommand{\x}[2]{...}; the command itself must already have been
// taken. All tokens come unexpanded, because otherwise redefining a known macro would expand its
// name instead of reading it.
void Parser::define_macro(const Token& command) {
    const bool latex_style = command.name != "def" && command.name != "gdef";
    Token name = in_.next_unexpanded();
    while (name.kind == TokenKind::Space)
        name = in_.next_unexpanded();
    bool braced = false;
    if (latex_style && name.kind == TokenKind::BeginGroup) {
        braced = true;
        name = in_.next_unexpanded();
    }
    if (name.kind != TokenKind::Command || name.name.empty())
        fail(command_text(command.name, " needs a command name"), name.position);
    if (braced && in_.next_unexpanded().kind != TokenKind::EndGroup)
        fail("missing '}' after the command name", name.position);
    Macro macro;
    Token t = in_.next_unexpanded();
    if (latex_style) {
        while (t.kind == TokenKind::Space)
            t = in_.next_unexpanded();
        if (t.is_char('[')) {
            std::string count;
            // Stops at the first token that is not a character too, so an unclosed '[' ends in the
            // error below. "[2]" gives "2"; "[10]" gives two digits and is refused.
            for (t = in_.next_unexpanded(); t.kind == TokenKind::Char && t.ch != ']';
                 t = in_.next_unexpanded())
                append_utf8(count, t.ch);
            if (!t.is_char(']'))
                fail("missing ']' in the argument count", t.position);
            if (count.size() != 1 || count[0] < '0' || count[0] > '9')
                fail("the argument count must be a number from 0 to 9", t.position);
            macro.parameters = count[0] - '0';
            t = in_.next_unexpanded();
            while (t.kind == TokenKind::Space)
                t = in_.next_unexpanded();
            if (t.is_char('['))
                fail("optional macro arguments are not supported", t.position);
        }
    } else {
        // Parameters must directly follow one another. Delimited forms such as \def\x(#1){...} end
        // this loop at the '(' and fail on the missing '{'.
        while (t.kind == TokenKind::Parameter) {
            if (static_cast<int>(t.ch) != macro.parameters + 1)
                fail("parameters must be numbered #1, #2, ... in order", t.position);
            if (++macro.parameters > kMaxMacroArguments)
                fail("a macro takes at most 9 arguments", t.position);
            t = in_.next_unexpanded();
        }
    }
    if (t.kind != TokenKind::BeginGroup)
        fail("missing '{' before the macro body", t.position);
    const std::size_t open = t.position;
    int depth = 1;
    for (;;) {
        t = in_.next_unexpanded();
        if (t.kind == TokenKind::End)
            fail("missing '}' for the '{' here", open);
        if (t.kind == TokenKind::BeginGroup)
            ++depth;
        // Only a closing brace lowers depth, thanks to the order of the tests. The outer one ends
        // the body; inner ones fall through and are stored, so groups in the body survive.
        if (t.kind == TokenKind::EndGroup && --depth == 0)
            break;
        // Rejecting a bad number here means that a stored body refers only to arguments the macro
        // has: #3 fails in a macro with two.
        if (t.kind == TokenKind::Parameter &&
            (t.ch == 0 || static_cast<int>(t.ch) > macro.parameters))
            fail("the macro has no parameter like this", t.position);
        macro.body.push_back(t);
        if (macro.body.size() > kMaxPendingTokens)
            fail("macro body is too long", open);
    }
    // Tested only after the whole definition was read, or its body would be left in the input and
    // parsed as formula. The other commands replace an existing macro without complaint.
    if (command.name == "providecommand" && in_.defined(name.name))
        return;
    in_.define(name.name, std::move(macro));
}

Node Parser::group_of(NodeList list, std::size_t position, AtomClass atom) {
    Node group = make(NodeKind::Group, position);
    group.atom = atom;
    group.lists.push_back(std::move(list));
    return group;
}

// Each byte of text becomes one character node, so text must be ASCII. A space, as in "lim sup",
// turns into 3mu. The default for limits goes into flags, apart from node.limits, which parse_atom
// sets for an explicit \limits or \nolimits.
Node Parser::named_operator(std::string_view text, bool limits, std::size_t position) {
    Node op = make(NodeKind::NamedOp, position);
    op.atom = AtomClass::Op;
    op.flags = limits ? 1 : 0;
    NodeList chars;
    for (char c : text) {
        if (c == ' ')
            chars.push_back(make_space(3, true, position));
        else
            chars.push_back(make_char(static_cast<char32_t>(c), AtomClass::Ord, position));
    }
    op.lists.push_back(std::move(chars));
    return op;
}

// Reads one unit without its scripts, which parse_atom adds. A braced list is wrapped in a Group
// here, so it acts as a single atom.
Node Parser::parse_nucleus(Alphabet font) {
    const Token t = peek_skipping_spaces();
    DepthGuard guard(*this, t.position);
    switch (t.kind) {
    case TokenKind::BeginGroup: {
        next();
        NodeList list = parse_list(font, Until::Any);
        expect_end_group(t.position);
        return group_of(std::move(list), t.position);
    }
    case TokenKind::Char: {
        next();
        if (t.ch == '~')
            return make_space(0.25f, false, t.position);
        // The class is looked up from the math form before the alphabet is applied, so a font
        // change does not alter the spacing.
        const char32_t ch = math_form_of_char(t.ch);
        return make_char(apply_alphabet(ch, font), class_of_char(ch), t.position);
    }
    case TokenKind::Command:
        next();
        return parse_command(t, font);
    case TokenKind::Parameter:
        fail("'#' is only allowed in a macro definition", t.position);
    // Spaces were skipped above, so what remains are stop tokens and stray script marks.
    // fail_at_stop throws for all of them.
    default:
        fail_at_stop(t);
    }
}

// Produces one delimiter more than segments: \left( a \middle| b \right) has three delims and two
// lists. Layout pairs them by index, so each pass must add exactly one of both.
Node Parser::parse_left_right(const Token& left, Alphabet font) {
    Node node = make(NodeKind::LeftRight, left.position);
    node.atom = AtomClass::Inner;
    node.delims.push_back(read_delimiter(left));
    for (;;) {
        node.lists.push_back(parse_list(font, Until::Any));
        const Token t = peek();
        if (t.is_command("middle")) {
            next();
            node.delims.push_back(read_delimiter(t));
            continue;
        }
        if (t.is_command("right")) {
            next();
            node.delims.push_back(read_delimiter(t));
            return node;
        }
        // At the end of the input the error points back at the unclosed \left; any other stop
        // token is reported in its own place.
        if (t.kind == TokenKind::End)
            fail("missing \\right for the \\left here", left.position);
        fail_at_stop(t);
    }
}

// Nodes own their strings, so the tree does not depend on text once this returns.
Result<Formula> parse_formula(std::string_view text) {
    return Parser(text).run();
}

} // namespace mathtex::detail
