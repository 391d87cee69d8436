/*
 * Turns TeX source into tokens and replaces macros as the tokens are requested. The Lexer cuts one
 * token at a time from the text; the Expander draws on it through raw(), which first empties a
 * stack of pending tokens. An expanded macro goes onto that stack with its arguments filled in, so
 * its result is scanned again and may contain further macros. A single slot in front holds a
 * peeked token, already expanded. Once an error is set, expansion yields End tokens.
 */
#include "lexer.h"

#include "bounds.h"

#include <algorithm>

namespace mathtex::detail {

// Needs at to be inside the text. Malformed input gives U+FFFD with a length of 1, so a caller
// moves on by one byte and can't get stuck. The bytes E2 82 AC build up 0x2, 0x82 and 0x20AC, with
// a length of 3.
char32_t decode_utf8(std::string_view text, std::size_t at, std::size_t* length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    *length = 1;
    if (lead < 0x80)
        return lead;
    int extra = 0;
    char32_t cp = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        return 0xFFFD;
    }
    // The last continuation byte, at + extra, has to lie within the text before any of them is
    // read.
    if (at + static_cast<std::size_t>(extra) >= text.size())
        return 0xFFFD;
    for (int i = 1; i <= extra; ++i) {
        const unsigned char next = byte(at + static_cast<std::size_t>(i));
        if ((next & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (next & 0x3F);
    }
    static constexpr char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    // Rejects values spelled with more bytes than they need, such as C0 80 for 0, as well as
    // surrogates and values past the end of Unicode.
    if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0xFFFD;
    *length = static_cast<std::size_t>(extra) + 1;
    return cp;
}

namespace {
bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
} // namespace

Token Lexer::next() {
    for (;;) {
        if (at_ >= text_.size())
            return Token{TokenKind::End, 0, {}, text_.size()};
        const char c = text_[at_];
        if (c == '%') { // a comment runs to the end of the line
            while (at_ < text_.size() && text_[at_] != '\n')
                ++at_;
            // The newline is left in place, so the next round returns it as a space.
            continue;
        }
        Token token;
        token.position = at_;
        if (is_space(c)) {
            while (at_ < text_.size() && is_space(text_[at_]))
                ++at_;
            token.kind = TokenKind::Space;
            return token;
        }
        if (c == '\\') {
            ++at_;
            token.kind = TokenKind::Command;
            // A backslash at the very end of the text becomes a command with an empty name.
            if (at_ >= text_.size()) {
                token.name = std::string_view();
                return token;
            }
            const std::size_t start = at_;
            // A name is the longest run of letters, or else exactly one character, which may take
            // several bytes. Spaces after a one-character command are kept.
            if (is_letter(text_[at_])) {
                while (at_ < text_.size() && is_letter(text_[at_]))
                    ++at_;
                token.name = text_.substr(start, at_ - start);
                while (at_ < text_.size() && is_space(text_[at_])) // TeX drops them
                    ++at_;
            } else {
                std::size_t length = 1;
                decode_utf8(text_, at_, &length);
                at_ += length;
                token.name = text_.substr(start, length);
            }
            return token;
        }
        std::size_t length = 1;
        const char32_t cp = decode_utf8(text_, at_, &length);
        at_ += length;
        switch (c) {
        case '{':
            token.kind = TokenKind::BeginGroup;
            break;
        case '}':
            token.kind = TokenKind::EndGroup;
            break;
        case '^':
            token.kind = TokenKind::Superscript;
            break;
        case '_':
            token.kind = TokenKind::Subscript;
            break;
        case '&':
            token.kind = TokenKind::AlignTab;
            break;
        case '$':
            token.kind = TokenKind::MathShift;
            break;
        case '#':
            token.kind = TokenKind::Parameter;
            // Takes a single digit, so #12 is parameter 1 followed by the character 2. Without a
            // digit from 1 to 9 the token carries no number.
            if (at_ < text_.size() && text_[at_] >= '1' && text_[at_] <= '9') {
                token.ch = static_cast<char32_t>(text_[at_] - '0');
                ++at_;
            }
            break;
        default:
            token.kind = TokenKind::Char;
            token.ch = cp;
            break;
        }
        return token;
    }
}

// The next token is at the back of pending_, so taking it is cheap.
Token Expander::raw() {
    if (!pending_.empty()) {
        Token token = pending_.back();
        pending_.pop_back();
        return token;
    }
    return lexer_.next();
}

// A token that was already peeked has been expanded and is returned as it is, so peek() must not
// come first when the raw token matters.
Token Expander::next_unexpanded() {
    if (has_peeked_) {
        has_peeked_ = false;
        return peeked_;
    }
    return raw();
}

Token Expander::next() {
    if (has_peeked_) {
        has_peeked_ = false;
        return peeked_;
    }
    return expanded();
}

Token Expander::expanded() {
    for (;;) {
        Token token = raw();
        if (token.kind != TokenKind::Command || error_ || macros_.empty())
            return error_ ? Token{TokenKind::End, 0, {}, token.position} : token;
        auto it = macros_.find(token.name);
        if (it == macros_.end())
            return token;
        const Macro macro = it->second; // the body may redefine the macro while expanding
        if (!expand(token, macro))
            return Token{TokenKind::End, 0, {}, token.position};
    }
}

Token Expander::peek() {
    if (!has_peeked_) {
        peeked_ = expanded();
        has_peeked_ = true;
    }
    return peeked_;
}

// Takes one token or a braced group without its outer braces; {a{b}} yields a, {, b, }. Reading
// through raw() leaves macros in the argument unexpanded. It bypasses the peek slot, which is
// empty whenever expansion runs.
bool Expander::read_argument(std::vector<Token>& out) {
    Token token = raw();
    while (token.kind == TokenKind::Space)
        token = raw();
    if (token.kind == TokenKind::End)
        return false;
    if (token.kind != TokenKind::BeginGroup) {
        out.push_back(token);
        return true;
    }
    int depth = 1;
    for (;;) {
        token = raw();
        if (token.kind == TokenKind::End)
            return false;
        if (token.kind == TokenKind::BeginGroup)
            ++depth;
        if (token.kind == TokenKind::EndGroup && --depth == 0)
            return true;
        out.push_back(token);
        if (out.size() > kMaxPendingTokens)
            return false;
    }
}

bool Expander::expand(const Token& token, const Macro& macro) {
    // The count covers the whole life of the expander, so a macro that calls itself comes to an
    // end.
    if (++expansions_ > kMaxMacroExpansions) {
        fail("too many macro expansions (more than " + std::to_string(kMaxMacroExpansions) + ")",
             token.position);
        return false;
    }
    std::vector<std::vector<Token>> arguments(static_cast<std::size_t>(macro.parameters));
    for (auto& argument : arguments) {
        if (!read_argument(argument)) {
            fail("missing argument for \\" + std::string(token.name), token.position);
            return false;
        }
    }
    std::vector<Token> result;
    for (const Token& t : macro.body) {
        // A parameter without a matching argument stays in the result as a token.
        if (t.kind == TokenKind::Parameter && t.ch >= 1 &&
            t.ch <= static_cast<char32_t>(arguments.size())) {
            const auto& argument = arguments[t.ch - 1];
            result.insert(result.end(), argument.begin(), argument.end());
        } else {
            result.push_back(t);
        }
    }
    // One limit bounds the tokens waiting at once, the other their sum over all expansions, which
    // also stops macros whose output is used up as fast as it grows.
    expanded_tokens_ += result.size();
    if (pending_.size() + result.size() > kMaxPendingTokens ||
        expanded_tokens_ > kMaxExpandedTokens) {
        fail("macro expansion is too large", token.position);
        return false;
    }
    // Reversed, so that the first token of the result is at the back and comes out first.
    pending_.insert(pending_.end(), result.rbegin(), result.rend());
    return true;
}

} // namespace mathtex::detail
