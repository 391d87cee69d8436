#pragma once
// The tables of named symbols: what each control word stands for and its atom class.
#include "node.h"

#include <optional>
#include <string_view>
#include <vector>

namespace mathtex::detail {

struct Symbol {
    char32_t ch;
    AtomClass atom;
};

// \alpha, \leq, \infty... (name without the backslash).
std::optional<Symbol> find_symbol(std::string_view name);

struct BigOperator {
    char32_t ch;
    bool limits_in_display; // \sum yes, \int no
};
std::optional<BigOperator> find_big_operator(std::string_view name);

struct NamedOperator {
    std::string_view text;
    bool limits_in_display;
};
std::optional<NamedOperator> find_named_operator(std::string_view name);

// Delimiters usable after \left, \right, \middle and \big: a control word or a character.
std::optional<char32_t> find_delimiter_name(std::string_view name);
bool is_delimiter_char(char32_t ch);

struct AccentInfo {
    char32_t ch;
    bool wide;     // the accent grows with its base (\widehat)
    bool stretchy; // drawn as a stretched arrow or brace
    bool under;
};
std::optional<AccentInfo> find_accent(std::string_view name);

// Every control word of the tables above, for checking that the font can draw them all.
std::vector<std::string_view> table_command_names();

// The class of a character typed directly in math mode.
AtomClass class_of_char(char32_t ch);
// What a typed character is drawn as: '-' is the minus sign, '*' the asterisk operator...
char32_t math_form_of_char(char32_t ch);

// The composed negation of a relation (= gives ≠), or 0.
char32_t negated(char32_t ch);

// Named and #rgb/#rrggbb colours as 0xRRGGBB.
std::optional<std::uint32_t> parse_color(std::string_view text);

} // namespace mathtex::detail
