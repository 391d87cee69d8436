#pragma once

#include <mermaid/mermaid.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace mermaid {

// A parser failure with its 1-based position in the original text.
struct ParseError {
    std::string what; // "unexpected token '-->', expected a node"
    int line = 0;
    int column = 0;
};

inline Error to_error(const ParseError& e) {
    Error error;
    error.line = e.line;
    error.column = e.column;
    error.message =
        e.line > 0 ? "Parse error on line " + std::to_string(e.line) + ": " + e.what : e.what;
    return error;
}

// Shows a token in an error message, shortened so a huge token cannot flood the message.
inline std::string quote_token(std::string_view token) {
    constexpr std::size_t kShown = 40;
    if (token.empty())
        return "end of line";
    std::size_t cut = std::min(token.size(), kShown);
    while (cut < token.size() && cut > 0 && (static_cast<unsigned char>(token[cut]) & 0xC0) == 0x80)
        --cut;
    std::string shown(token.substr(0, cut));
    if (cut < token.size())
        shown += "...";
    return "'" + shown + "'";
}

// "unexpected token 'X'", or "unexpected end of line" when there is no token.
inline std::string unexpected(std::string_view token) {
    return token.empty() ? std::string("unexpected end of line")
                         : "unexpected token " + quote_token(token);
}

} // namespace mermaid
