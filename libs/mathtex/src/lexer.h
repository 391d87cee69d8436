#pragma once
// Tokens of TeX input and the macro expander (\def, \newcommand) that sits between the
// lexer and the parser. Token names are views into the formula text, which outlives them.
#include <mathtex/mathtex.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mathtex::detail {

enum class TokenKind : std::uint8_t {
    End,
    Command,    // \name or \symbol; name holds it without the backslash
    Char,       // one character (ch)
    Space,      // a run of white space
    BeginGroup, // {
    EndGroup,   // }
    Superscript,
    Subscript,
    AlignTab,  // &
    Parameter, // #n inside a macro body; ch is the digit's value
    MathShift, // $
};

struct Token {
    TokenKind kind = TokenKind::End;
    char32_t ch = 0;
    std::string_view name;
    std::size_t position = 0;

    bool is_command(std::string_view n) const { return kind == TokenKind::Command && name == n; }
    bool is_char(char32_t c) const { return kind == TokenKind::Char && ch == c; }
};

// Decodes one UTF-8 character at text[at]; invalid bytes decode as U+FFFD, one byte long.
char32_t decode_utf8(std::string_view text, std::size_t at, std::size_t* length);

class Lexer {
public:
    explicit Lexer(std::string_view text)
        : text_(text) {}
    Token next();

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

struct Macro {
    int parameters = 0;
    std::vector<Token> body;
};

// Hands out tokens with macros expanded. Errors stop expansion and are kept for the parser.
class Expander {
public:
    explicit Expander(std::string_view text)
        : lexer_(text) {}

    Token next();            // the next token, expanded
    Token peek();            // without taking it
    Token next_unexpanded(); // macro names come back as they are
    void push_back(const Token& token) {
        if (has_peeked_) {
            pending_.push_back(peeked_);
            has_peeked_ = false;
        }
        pending_.push_back(token);
    }

    void define(std::string_view name, Macro macro) { macros_[name] = std::move(macro); }
    bool defined(std::string_view name) const { return macros_.count(name) != 0; }

    const std::optional<Error>& error() const { return error_; }
    void fail(std::string message, std::size_t position) {
        if (!error_)
            error_ = Error{std::move(message), position};
    }

private:
    Token raw();
    Token expanded();
    bool expand(const Token& token, const Macro& macro);
    bool read_argument(std::vector<Token>& out);

    Lexer lexer_;
    std::vector<Token> pending_; // in reverse order: back() comes next
    Token peeked_;               // the parser looks ahead one token at a time, often twice
    bool has_peeked_ = false;
    std::unordered_map<std::string_view, Macro> macros_;
    int expansions_ = 0;
    std::size_t expanded_tokens_ = 0;
    std::optional<Error> error_;
};

} // namespace mathtex::detail
