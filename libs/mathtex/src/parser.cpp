#include "parser.h"

#include "alphabets.h"
#include "bounds.h"
#include "lexer.h"
#include "symbols.h"

#include <charconv>
#include <cmath>

namespace mathtex::detail {

namespace {

// Thrown inside the parser once the error has been recorded; caught at its entry point.
struct ParseFailure {};

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

struct Dimension {
    float amount = 0;
    bool mu = false;
};

Node make(NodeKind kind, std::size_t position) {
    Node node;
    node.kind = kind;
    node.position = position;
    return node;
}

Node make_space(float amount, bool mu, std::size_t position) {
    Node node = make(NodeKind::Space, position);
    node.amount = amount;
    node.mu = mu;
    return node;
}

Node make_char(char32_t ch, AtomClass atom, std::size_t position) {
    Node node = make(NodeKind::Char, position);
    node.ch = ch;
    node.atom = atom;
    return node;
}

// Where a list stops: what the caller is waiting for.
enum class Until : std::uint8_t { Any, Bracket };

class Parser {
public:
    explicit Parser(std::string_view text)
        : text_(text)
        , in_(text) {}

    Result<Formula> run() {
        try {
            auto root = std::make_shared<Node>(make(NodeKind::Group, 0));
            root->lists.push_back(parse_list(Alphabet::MathDefault, Until::Any));
            Token t = peek();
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

private:
    [[noreturn]] void fail(std::string message, std::size_t position) {
        if (in_.error())
            error_ = in_.error();
        else if (!error_)
            error_ = Error{std::move(message), position};
        throw ParseFailure{};
    }

    void check_expander() {
        if (in_.error()) {
            error_ = in_.error();
            throw ParseFailure{};
        }
    }

    Token next() {
        Token t = in_.next();
        check_expander();
        return t;
    }
    Token peek() {
        Token t = in_.peek();
        check_expander();
        return t;
    }
    Token peek_skipping_spaces() {
        for (;;) {
            Token t = peek();
            if (t.kind != TokenKind::Space)
                return t;
            next();
        }
    }

    // A terminator that nobody was waiting for.
    [[noreturn]] void fail_at_stop(const Token& t) {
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

    struct DepthGuard {
        explicit DepthGuard(Parser& p, std::size_t position)
            : parser(p) {
            if (++parser.depth_ > kMaxNesting)
                parser.fail("formula is nested too deeply", position);
        }
        ~DepthGuard() { --parser.depth_; }
        Parser& parser;
    };

    static bool stops_list(const Token& t, Until until) {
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

    NodeList parse_list(Alphabet font, Until until) {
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
                if (name == "def" || name == "gdef" || name == "newcommand" ||
                    name == "renewcommand" || name == "providecommand") {
                    next();
                    define_macro(t);
                    continue;
                }
                if (name == "limits" || name == "nolimits")
                    fail("\\" + std::string(name) + " must follow an operator", t.position);
                if (name == "relax" || name == "nonumber" || name == "notag") {
                    next();
                    continue;
                }
            }
            list.push_back(parse_atom(font));
            if (list.size() > kMaxArrayCells * 10)
                fail("formula is too long", t.position);
        }
    }

    static std::optional<Alphabet> font_switch(std::string_view name) {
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

    static bool is_operator(const Node& node) {
        return node.kind == NodeKind::BigOp || node.kind == NodeKind::NamedOp ||
               (node.atom == AtomClass::Op &&
                (node.kind == NodeKind::Group || node.kind == NodeKind::OverUnder));
    }

    // One atom with its scripts.
    Node parse_atom(Alphabet font) {
        Token first = peek();
        Node nucleus;
        if (first.kind == TokenKind::Superscript || first.kind == TokenKind::Subscript ||
            first.is_char('\''))
            nucleus = group_of({}, first.position);
        else
            nucleus = parse_nucleus(font);

        Node scripts = make(NodeKind::Scripts, first.position);
        NodeList sup, sub;
        for (;;) {
            const Token t = peek_skipping_spaces();
            if (t.is_command("limits") || t.is_command("nolimits")) {
                next();
                if (!is_operator(nucleus))
                    fail("\\" + std::string(t.name) + " must follow an operator", t.position);
                nucleus.limits = t.name == "limits" ? LimitsMode::Limits : LimitsMode::NoLimits;
                continue;
            }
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
        if (!scripts.has_sup && !scripts.has_sub)
            return nucleus;
        scripts.atom = nucleus.atom;
        scripts.lists.resize(3);
        scripts.lists[0].push_back(std::move(nucleus));
        scripts.lists[1] = std::move(sup);
        scripts.lists[2] = std::move(sub);
        return scripts;
    }

    // A mandatory argument: a braced group or a single token's worth.
    NodeList parse_argument(Alphabet font) {
        const Token t = peek_skipping_spaces();
        if (t.kind == TokenKind::BeginGroup) {
            next();
            NodeList list = parse_list(font, Until::Any);
            expect_end_group(t.position);
            return list;
        }
        if (stops_list(t, Until::Any) || t.kind == TokenKind::Superscript ||
            t.kind == TokenKind::Subscript)
            fail("missing argument", t.position);
        NodeList list;
        list.push_back(parse_nucleus(font));
        return list;
    }

    void expect_end_group(std::size_t open_position) {
        const Token t = peek();
        if (t.kind != TokenKind::EndGroup) {
            if (t.kind == TokenKind::End)
                fail("missing '}' for the '{' here", open_position);
            fail_at_stop(t);
        }
        next();
    }

    // [ ... ] after a command, if present.
    std::optional<NodeList> parse_optional(Alphabet font) {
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
    std::string read_string_argument() {
        Token t = peek_skipping_spaces();
        std::string out;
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
            if (out.size() > 4096)
                fail("argument is too long", t.position);
        }
    }

    std::uint32_t read_color() {
        const std::size_t position = peek_skipping_spaces().position;
        const std::string name = read_string_argument();
        auto rgb = parse_color(name);
        if (!rgb)
            fail("unknown colour '" + name + "'", position);
        return *rgb;
    }

    Dimension parse_dimension_text(std::string_view text, std::size_t position) {
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        bool negative = false;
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
            if (number == ".")
                number = "0";
            auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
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
        static constexpr std::pair<std::string_view, float> units[] = {
            {"em", 1.0f},         {"ex", 0.431f},    {"pt", 0.1f},   {"mu", 1.0f / 18},
            {"px", 0.1f},         {"bp", 0.100375f}, {"pc", 1.2f},   {"mm", 0.28453f},
            {"cm", 2.8453f},      {"in", 7.227f},    {"dd", 0.107f}, {"cc", 1.284f},
            {"sp", 0.1f / 65536}, {"nd", 0.1066f},   {"nc", 1.279f},
        };
        for (const auto& [unit, factor] : units) {
            if (text == unit) {
                Dimension d;
                d.mu = unit == "mu";
                d.amount = (negative ? -value : value) * (d.mu ? 1.0f : factor);
                if (!std::isfinite(d.amount) ||
                    std::fabs(d.mu ? d.amount / 18 : d.amount) > kMaxExtentEm)
                    fail("dimension is too large", position);
                return d;
            }
        }
        fail("unknown unit in dimension", position);
    }

    // A dimension written after \kern, \mkern, \hskip: braced or inline ("3mu", "-0.5em").
    Dimension read_dimension() {
        const Token t = peek_skipping_spaces();
        if (t.kind == TokenKind::BeginGroup)
            return parse_dimension_text(read_string_argument(), t.position);
        std::string text;
        int letters = 0;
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

    char32_t read_delimiter(const Token& command) {
        const Token t = peek_skipping_spaces();
        next();
        if (t.kind == TokenKind::Char) {
            const char32_t ch = t.ch;
            if (ch == '.')
                return 0;
            if (is_delimiter_char(ch))
                return ch == '<' ? 0x27E8 : ch == '>' ? 0x27E9 : ch;
        } else if (t.kind == TokenKind::Command) {
            if (auto ch = find_delimiter_name(t.name))
                return *ch;
        }
        fail("missing or unknown delimiter after \\" + std::string(command.name), t.position);
    }

    void define_macro(const Token& command) {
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
            fail("\\" + std::string(command.name) + " needs a command name", name.position);
        if (braced && in_.next_unexpanded().kind != TokenKind::EndGroup)
            fail("missing '}' after the command name", name.position);
        Macro macro;
        Token t = in_.next_unexpanded();
        if (latex_style) {
            while (t.kind == TokenKind::Space)
                t = in_.next_unexpanded();
            if (t.is_char('[')) {
                std::string count;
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
            if (t.kind == TokenKind::EndGroup && --depth == 0)
                break;
            if (t.kind == TokenKind::Parameter &&
                (t.ch == 0 || static_cast<int>(t.ch) > macro.parameters))
                fail("the macro has no parameter like this", t.position);
            macro.body.push_back(t);
            if (macro.body.size() > kMaxPendingTokens)
                fail("macro body is too long", open);
        }
        if (command.name == "providecommand" && in_.defined(name.name))
            return;
        in_.define(name.name, std::move(macro));
    }

    Node group_of(NodeList list, std::size_t position, AtomClass atom = AtomClass::Ord) {
        Node group = make(NodeKind::Group, position);
        group.atom = atom;
        group.lists.push_back(std::move(list));
        return group;
    }

    Node named_operator(std::string_view text, bool limits, std::size_t position) {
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

    // Text mode: characters are kept with their spaces; $...$ switches back to math.
    NodeList parse_text(Alphabet font, std::size_t position) {
        DepthGuard guard(*this, position);
        Token open = peek_skipping_spaces();
        NodeList out;
        Node run = make(NodeKind::Text, open.position);
        run.flags = static_cast<std::uint32_t>(font);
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
            case TokenKind::End:
                fail("missing '}' for the '{' here", open.position);
            case TokenKind::EndGroup:
                flush();
                return out;
            case TokenKind::Space:
                add_char(t, ' ');
                break;
            case TokenKind::Char:
                add_char(t, t.ch == '~' ? 0xA0 : t.ch);
                break;
            case TokenKind::BeginGroup: {
                flush();
                in_.push_back(t);
                NodeList inner = parse_text(font, t.position);
                out.insert(out.end(), inner.begin(), inner.end());
                break;
            }
            case TokenKind::MathShift: {
                flush();
                NodeList math = parse_list(Alphabet::MathDefault, Until::Any);
                if (peek().kind != TokenKind::MathShift)
                    fail("missing '$' to end the formula inside the text", t.position);
                next();
                out.push_back(group_of(std::move(math), t.position));
                break;
            }
            case TokenKind::Command: {
                const std::string_view name = t.name;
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
                fail("\\" + std::string(name) + " is not allowed in text", t.position);
            }
            default:
                fail("this is not allowed in text", t.position);
            }
            if (run.text.size() > 100000)
                fail("text is too long", t.position);
        }
    }

    static std::optional<Alphabet> text_font(std::string_view name, Alphabet current) {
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

    std::optional<Node> space_command(std::string_view name, const Token& t) {
        struct SpaceEntry {
            std::string_view name;
            float amount;
            bool mu;
        };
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
            if (name == "hspace" && peek().is_char('*'))
                next();
            const Dimension d = read_dimension();
            return make_space(d.amount, d.mu, t.position);
        }
        return std::nullopt;
    }

    std::optional<Alphabet> math_font_command(std::string_view name) {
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

    Node parse_nucleus(Alphabet font) {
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
            const char32_t ch = math_form_of_char(t.ch);
            return make_char(apply_alphabet(ch, font), class_of_char(ch), t.position);
        }
        case TokenKind::Command:
            next();
            return parse_command(t, font);
        case TokenKind::Parameter:
            fail("'#' is only allowed in a macro definition", t.position);
        default:
            fail_at_stop(t);
        }
    }

    Node parse_command(const Token& t, Alphabet font) {
        const std::string_view name = t.name;
        const std::size_t at = t.position;
        if (name.empty())
            fail("a lone backslash at the end", at);
        if (auto symbol = find_symbol(name))
            return make_char(apply_alphabet(symbol->ch, font), symbol->atom, at);
        if (auto op = find_big_operator(name)) {
            Node node = make(NodeKind::BigOp, at);
            node.atom = AtomClass::Op;
            node.ch = op->ch;
            node.flags = op->limits_in_display ? 1 : 0;
            return node;
        }
        if (auto op = find_named_operator(name))
            return named_operator(op->text, op->limits_in_display, at);
        if (auto accent = find_accent(name)) {
            Node node = make(NodeKind::Accent, at);
            node.ch = accent->ch;
            node.flags = (accent->wide ? kAccentWide : 0) |
                         (accent->stretchy ? kAccentStretchy : 0) | (accent->under ? kUnder : 0);
            node.lists.push_back(parse_argument(font));
            return node;
        }
        if (auto space = space_command(name, t))
            return *space;
        if (auto alphabet = math_font_command(name))
            return group_of(parse_argument(*alphabet), at);
        if (auto text = text_font(name, Alphabet::Roman))
            return group_of(parse_text(*text, at), at);

        if (name == "frac" || name == "dfrac" || name == "tfrac" || name == "cfrac" ||
            name == "binom" || name == "dbinom" || name == "tbinom") {
            Node node = make(NodeKind::Fraction, at);
            if (name[0] == 'd')
                node.flags |= kFracDisplay;
            if (name[0] == 't')
                node.flags |= kFracText;
            if (name == "cfrac")
                node.flags |= kFracContinued | kFracDisplay;
            if (name.ends_with("binom")) {
                node.flags |= kFracNoBar;
                node.delims = {'(', ')'};
            }
            node.lists.push_back(parse_argument(font));
            node.lists.push_back(parse_argument(font));
            return node;
        }
        if (name == "sqrt") {
            Node node = make(NodeKind::Radical, at);
            std::optional<NodeList> index = parse_optional(font);
            node.lists.push_back(parse_argument(font));
            node.lists.push_back(index ? std::move(*index) : NodeList{});
            return node;
        }
        if (name == "left")
            return parse_left_right(t, font);
        if (name.starts_with("big") || name.starts_with("Big")) {
            static constexpr std::pair<std::string_view, float> sizes[] = {
                {"big", 1.2f}, {"Big", 1.8f}, {"bigg", 2.4f}, {"Bigg", 3.0f}};
            std::string_view base = name;
            AtomClass atom = AtomClass::Ord;
            if (base.ends_with('l') || base.ends_with('r') || base.ends_with('m')) {
                atom = base.back() == 'l'   ? AtomClass::Open
                       : base.back() == 'r' ? AtomClass::Close
                                            : AtomClass::Rel;
                base.remove_suffix(1);
            }
            for (const auto& [size_name, size] : sizes) {
                if (size_name == base) {
                    Node node = make(NodeKind::BigDelim, at);
                    node.atom = atom;
                    node.amount = size;
                    node.ch = read_delimiter(t);
                    return node;
                }
            }
        }
        if (name == "overline" || name == "underline") {
            Node node = make(NodeKind::OverUnder, at);
            node.flags = name == "underline" ? kUnder : 0;
            node.lists.push_back(parse_argument(font));
            return node;
        }
        if (name == "overbrace" || name == "underbrace") {
            Node node = make(NodeKind::OverUnder, at);
            node.flags = name == "underbrace" ? kUnder : 0;
            node.ch = name == "underbrace" ? 0x23DF : 0x23DE;
            node.atom = AtomClass::Op;
            node.limits = LimitsMode::Limits;
            node.lists.push_back(parse_argument(font));
            return node;
        }
        if (name == "overset" || name == "underset" || name == "stackrel") {
            Node node = make(NodeKind::Stack, at);
            NodeList script = parse_argument(font);
            NodeList base = parse_argument(font);
            node.atom = AtomClass::Ord;
            if (name == "stackrel")
                node.atom = AtomClass::Rel;
            else if (base.size() == 1 &&
                     (base[0].atom == AtomClass::Rel || base[0].atom == AtomClass::Bin))
                node.atom = base[0].atom;
            node.lists.resize(3);
            node.lists[0] = std::move(base);
            node.lists[name == "underset" ? 2 : 1] = std::move(script);
            return node;
        }
        if (name.starts_with("x") && name.ends_with("arrow")) {
            static constexpr std::pair<std::string_view, char32_t> arrows[] = {
                {"xrightarrow", 0x2192},
                {"xleftarrow", 0x2190},
                {"xleftrightarrow", 0x2194},
                {"xRightarrow", 0x21D2},
                {"xLeftarrow", 0x21D0},
                {"xLeftrightarrow", 0x21D4},
                {"xhookrightarrow", 0x21AA},
                {"xhookleftarrow", 0x21A9},
                {"xtwoheadrightarrow", 0x21A0},
                {"xtwoheadleftarrow", 0x219E},
                {"xlongequal", '='},
            };
            for (const auto& [arrow_name, arrow] : arrows) {
                if (arrow_name == name) {
                    Node node = make(NodeKind::Stack, at);
                    node.atom = AtomClass::Rel;
                    node.flags = kStackArrow;
                    node.ch = arrow;
                    node.lists.resize(3);
                    if (auto below = parse_optional(font))
                        node.lists[2] = std::move(*below);
                    node.lists[1] = parse_argument(font);
                    return node;
                }
            }
        }
        if (name == "xmapsto") {
            Node node = make(NodeKind::Stack, at);
            node.atom = AtomClass::Rel;
            node.flags = kStackArrow;
            node.ch = 0x21A6;
            node.lists.resize(3);
            if (auto below = parse_optional(font))
                node.lists[2] = std::move(*below);
            node.lists[1] = parse_argument(font);
            return node;
        }
        if (name == "operatorname" || name == "operatornamewithlimits") {
            bool limits = name == "operatornamewithlimits";
            if (peek().is_char('*')) {
                next();
                limits = true;
            }
            Node op = make(NodeKind::NamedOp, at);
            op.atom = AtomClass::Op;
            op.flags = limits ? 1 : 0;
            op.lists.push_back(parse_argument(Alphabet::Roman));
            return op;
        }
        if (name == "bmod") {
            Node op = named_operator("mod", false, at);
            op.atom = AtomClass::Bin;
            return op;
        }
        if (name == "pmod" || name == "mod" || name == "pod") {
            NodeList list;
            list.push_back(make_space(name == "mod" ? 18 : 18, true, at));
            if (name != "mod")
                list.push_back(make_char('(', AtomClass::Open, at));
            if (name != "pod") {
                Node op = named_operator("mod", false, at);
                op.atom = AtomClass::Ord;
                list.push_back(std::move(op));
                list.push_back(make_space(6, true, at));
            }
            NodeList argument = parse_argument(font);
            list.push_back(group_of(std::move(argument), at));
            if (name != "mod")
                list.push_back(make_char(')', AtomClass::Close, at));
            return group_of(std::move(list), at);
        }
        if (name == "mathop" || name == "mathbin" || name == "mathrel" || name == "mathopen" ||
            name == "mathclose" || name == "mathpunct" || name == "mathinner" ||
            name == "mathord") {
            const AtomClass atom = name == "mathop"      ? AtomClass::Op
                                   : name == "mathbin"   ? AtomClass::Bin
                                   : name == "mathrel"   ? AtomClass::Rel
                                   : name == "mathopen"  ? AtomClass::Open
                                   : name == "mathclose" ? AtomClass::Close
                                   : name == "mathpunct" ? AtomClass::Punct
                                   : name == "mathinner" ? AtomClass::Inner
                                                         : AtomClass::Ord;
            return group_of(parse_argument(font), at, atom);
        }
        if (name == "textcolor") {
            Node node = make(NodeKind::Color, at);
            node.rgb = read_color();
            node.lists.push_back(parse_argument(font));
            return node;
        }
        if (name == "implies" || name == "impliedby" || name == "iff") {
            // These bring their own thick spaces on top of a relation's.
            NodeList list;
            list.push_back(make_space(5, true, at));
            list.push_back(make_char(name == "implies" ? 0x27F9
                                     : name == "iff"   ? 0x27FA
                                                       : 0x27F8,
                                     AtomClass::Rel, at));
            list.push_back(make_space(5, true, at));
            return group_of(std::move(list), at, AtomClass::Rel);
        }
        if (name == "tag") {
            bool bare = false;
            if (peek().is_char('*')) {
                next();
                bare = true;
            }
            NodeList list;
            list.push_back(make_space(2, false, at));
            NodeList label = parse_text(Alphabet::Roman, at);
            if (!bare)
                list.push_back(make_char('(', AtomClass::Ord, at));
            list.push_back(group_of(std::move(label), at));
            if (!bare)
                list.push_back(make_char(')', AtomClass::Ord, at));
            return group_of(std::move(list), at);
        }
        if (name == "rlap" || name == "llap" || name == "clap" || name == "mathrlap" ||
            name == "mathllap" || name == "mathclap") {
            Node node = make(NodeKind::Phantom, at);
            const char kind = name.starts_with("math") ? name[4] : name[0];
            node.flags = kKeepHeight | kDrawPhantom |
                         (kind == 'l'   ? kLapLeft
                          : kind == 'c' ? kLapCenter
                                        : 0u);
            node.lists.push_back(name.starts_with("math") ? parse_argument(font)
                                                          : parse_text(Alphabet::Roman, at));
            return node;
        }
        if (name == "colorbox") {
            Node node = make(NodeKind::Boxed, at);
            node.rgb = read_color();
            node.flags = kFilledBox;
            node.lists.push_back(parse_text(Alphabet::Roman, at));
            return node;
        }
        if (name == "boxed" || name == "fbox") {
            Node node = make(NodeKind::Boxed, at);
            node.lists.push_back(name == "fbox" ? parse_text(Alphabet::Roman, at)
                                                : parse_argument(font));
            return node;
        }
        if (name == "cancel" || name == "bcancel" || name == "xcancel" || name == "sout") {
            Node node = make(NodeKind::Cancel, at);
            node.flags = name == "cancel" ? 1 : name == "bcancel" ? 2 : name == "xcancel" ? 3 : 4;
            node.lists.push_back(parse_argument(font));
            return node;
        }
        if (name == "phantom" || name == "hphantom" || name == "vphantom" || name == "smash") {
            Node node = make(NodeKind::Phantom, at);
            node.flags = name == "phantom"    ? (kKeepWidth | kKeepHeight)
                         : name == "hphantom" ? kKeepWidth
                         : name == "vphantom" ? kKeepHeight
                                              : (kKeepWidth | kDrawPhantom);
            node.lists.push_back(parse_argument(font));
            return node;
        }
        if (name == "not") {
            const Token target = peek_skipping_spaces();
            char32_t plain = 0;
            if (target.kind == TokenKind::Char)
                plain = target.ch;
            else if (target.kind == TokenKind::Command)
                if (auto symbol = find_symbol(target.name))
                    plain = symbol->ch;
            if (const char32_t crossed = negated(plain)) {
                next();
                return make_char(crossed, AtomClass::Rel, at);
            }
            Node node = make(NodeKind::Not, at);
            node.atom = AtomClass::Rel;
            return node;
        }
        if (name == "substack") {
            auto layout = std::make_shared<ArrayLayout>();
            layout->columns = {ColumnAlign::Center};
            layout->cell_style = ScriptStyle::Script;
            layout->column_gap_em = 0;
            layout->row_stretch = 0.5f;
            const Token open = peek_skipping_spaces();
            if (open.kind != TokenKind::BeginGroup)
                fail("missing argument", open.position);
            next();
            Node node = parse_array_body(std::move(layout), font, "", at, true);
            expect_end_group(open.position);
            return node;
        }
        if (name == "begin")
            return parse_environment(t, font);
        if (name == "raisebox") {
            const Dimension d = parse_dimension_text(read_string_argument(), at);
            Node node = make(NodeKind::Raise, at);
            node.amount = d.mu ? d.amount / 18 : d.amount;
            node.lists.push_back(parse_text(Alphabet::Roman, at));
            return node;
        }
        if (name == "displaystyle" || name == "color" || font_switch(name))
            fail("\\" + std::string(name) + " cannot be used as an argument", at);
        fail("unknown command \\" + std::string(name), at);
    }

    Node parse_left_right(const Token& left, Alphabet font) {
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
            if (t.kind == TokenKind::End)
                fail("missing \\right for the \\left here", left.position);
            fail_at_stop(t);
        }
    }

    Node parse_environment(const Token& begin, Alphabet font) {
        const std::size_t name_position = peek_skipping_spaces().position;
        std::string name = read_string_argument();
        auto layout = std::make_shared<ArrayLayout>();
        char32_t left = 0, right = 0;
        std::string_view base = name;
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
            layout->cases_gap = true;
            layout->column_gap_em = 1;
            if (base == "dcases")
                layout->cell_style = ScriptStyle::Display;
            (base == "rcases" ? right : left) = base == "rcases" ? '}' : '{';
        } else if (base == "aligned" || base == "align" || base == "split" || base == "alignedat" ||
                   base == "alignat") {
            if (base.starts_with("aligna"))
                read_string_argument();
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
            NodeList body = parse_list(font, Until::Any);
            const Token end = peek();
            if (!end.is_command("end"))
                fail(end.kind == TokenKind::End ? "missing \\end{" + name + "}"
                                                : "unexpected input",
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
        if (left == 0 && right == 0)
            return array;
        Node fenced = make(NodeKind::LeftRight, begin.position);
        fenced.atom = AtomClass::Inner;
        fenced.delims = {left, right};
        fenced.lists.emplace_back();
        fenced.lists[0].push_back(std::move(array));
        return fenced;
    }

    void parse_column_spec(std::string_view spec, ArrayLayout& layout, std::size_t position) {
        layout.columns.clear();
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
                layout.rules.back() = 1;
            } else if (c == 'p' || c == 'm' || c == 'b') {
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
    float read_row_gap(std::size_t position) {
        if (!peek().is_char('['))
            return 0;
        next();
        std::string text;
        for (Token c = next(); !c.is_char(']'); c = next()) {
            if (c.kind != TokenKind::Char && c.kind != TokenKind::Space)
                fail("bad row spacing", c.position);
            append_utf8(text, c.kind == TokenKind::Space ? U' ' : c.ch);
        }
        const Dimension d = parse_dimension_text(text, position);
        return d.mu ? d.amount / 18 : d.amount;
    }

    // Rows of cells up to \end{name} (or the closing brace of \substack).
    Node parse_array_body(std::shared_ptr<ArrayLayout> layout, Alphabet font,
                          const std::string& name, std::size_t position, bool inherit_style) {
        DepthGuard guard(*this, position);
        std::vector<std::vector<NodeList>> rows;
        std::vector<std::uint8_t> hlines;
        std::vector<float> gaps;
        std::vector<NodeList> row;
        std::uint8_t pending_lines = 0;
        std::size_t cells = 0;
        for (;;) {
            if (row.empty()) {
                for (Token t = peek_skipping_spaces();
                     t.is_command("hline") || t.is_command("hdashline");
                     t = peek_skipping_spaces()) {
                    next();
                    ++pending_lines;
                }
            }
            NodeList cell = parse_list(font, Until::Any);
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
            const bool ends_all =
                name.empty() ? t.kind == TokenKind::EndGroup : t.is_command("end");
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
                        fail("\\begin{" + name + "} ended by \\end{" + end_name + "}",
                             end_position);
                }
                break;
            }
        }
        hlines.push_back(pending_lines);
        std::uint32_t cols = 0;
        for (const auto& r : rows)
            cols = std::max<std::uint32_t>(cols, static_cast<std::uint32_t>(r.size()));
        Node node = make(NodeKind::Array, position);
        layout->rows = static_cast<std::uint32_t>(rows.size());
        layout->cols = cols;
        layout->hlines = std::move(hlines);
        layout->row_gaps_em = std::move(gaps);
        if (layout->rules.size() < layout->columns.size() + 1)
            layout->rules.resize(layout->columns.size() + 1, 0);
        node.flags = inherit_style ? 1 : 0;
        for (auto& r : rows) {
            r.resize(cols);
            for (auto& cell : r)
                node.lists.push_back(std::move(cell));
        }
        node.array = std::move(layout);
        return node;
    }

    std::string_view text_;
    Expander in_;
    std::optional<Error> error_;
    int depth_ = 0;
};

} // namespace

Result<Formula> parse_formula(std::string_view text) {
    return Parser(text).run();
}

} // namespace mathtex::detail
