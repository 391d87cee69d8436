#pragma once
// The parser's state and its parts, shared by the files that implement them: lists, atoms,
// arguments and macros (parser.cpp), commands (parser_commands.cpp), text mode
// (parser_text.cpp) and environments (parser_environments.cpp).
#include "alphabets.h"
#include "bounds.h"
#include "lexer.h"
#include "node.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mathtex::detail {

// Thrown inside the parser once the error has been recorded; caught at its entry point.
struct ParseFailure {};

inline void append_utf8(std::string& out, char32_t cp) {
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

inline Node make(NodeKind kind, std::size_t position) {
    Node node;
    node.kind = kind;
    node.position = position;
    return node;
}

inline Node make_space(float amount, bool mu, std::size_t position) {
    Node node = make(NodeKind::Space, position);
    node.amount = amount;
    node.mu = mu;
    return node;
}

inline Node make_char(char32_t ch, AtomClass atom, std::size_t position) {
    Node node = make(NodeKind::Char, position);
    node.ch = ch;
    node.atom = atom;
    return node;
}

// An error message naming a control word: its name with the backslash, then the rest.
inline std::string command_text(std::string_view name, std::string_view rest) {
    std::string text;
    text.reserve(1 + name.size() + rest.size());
    text += '\\';
    text += name;
    text += rest;
    return text;
}

// Where a list stops: what the caller is waiting for.
enum class Until : std::uint8_t { Any, Bracket };

class Parser {
public:
    explicit Parser(std::string_view text)
        : text_(text)
        , in_(text) {}

    Result<Formula> run();

private:
    [[noreturn]] void fail(std::string message, std::size_t position);

    void check_expander();

    Token next();
    Token peek();
    Token peek_skipping_spaces();

    // A terminator that nobody was waiting for.
    [[noreturn]] void fail_at_stop(const Token& t);

    struct DepthGuard {
        explicit DepthGuard(Parser& p, std::size_t position)
            : parser(p) {
            if (++parser.depth_ > kMaxNesting)
                parser.fail("formula is nested too deeply", position);
        }
        ~DepthGuard() { --parser.depth_; }
        Parser& parser;
    };

    static bool stops_list(const Token& t, Until until);

    NodeList parse_list(Alphabet font, Until until);

    static std::optional<Alphabet> font_switch(std::string_view name);

    static bool is_operator(const Node& node);

    // One atom with its scripts.
    Node parse_atom(Alphabet font);

    // A mandatory argument: a braced group or a single token's worth.
    NodeList parse_argument(Alphabet font);

    void expect_end_group(std::size_t open_position);

    // [ ... ] after a command, if present.
    std::optional<NodeList> parse_optional(Alphabet font);

    // The raw text of a braced argument (for names, colours, dimensions, column specs).
    std::string read_string_argument();

    std::uint32_t read_color();

    Dimension parse_dimension_text(std::string_view text, std::size_t position);

    // A dimension written after \kern, \mkern, \hskip: braced or inline ("3mu", "-0.5em").
    Dimension read_dimension();

    char32_t read_delimiter(const Token& command);

    void define_macro(const Token& command);

    Node group_of(NodeList list, std::size_t position, AtomClass atom = AtomClass::Ord);

    Node named_operator(std::string_view text, bool limits, std::size_t position);

    // Text mode: characters are kept with their spaces; $...$ switches back to math.
    NodeList parse_text(Alphabet font, std::size_t position);

    static std::optional<Alphabet> text_font(std::string_view name, Alphabet current);

    std::optional<Node> space_command(std::string_view name, const Token& t);

    std::optional<Alphabet> math_font_command(std::string_view name);

    Node parse_nucleus(Alphabet font);

    Node parse_command(const Token& t, Alphabet font);

    Node parse_left_right(const Token& left, Alphabet font);

    Node parse_environment(const Token& begin, Alphabet font);

    void parse_column_spec(std::string_view spec, ArrayLayout& layout, std::size_t position);

    // The optional [dim] after \\: extra space below the row, in em.
    float read_row_gap(std::size_t position);

    // Rows of cells up to \end{name} (or the closing brace of \substack).
    Node parse_array_body(std::shared_ptr<ArrayLayout> layout, Alphabet font,
                          const std::string& name, std::size_t position, bool inherit_style);

    std::string_view text_;
    Expander in_;
    std::optional<Error> error_;
    int depth_ = 0;
};

} // namespace mathtex::detail
