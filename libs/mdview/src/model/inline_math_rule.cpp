/*
 * Judges a "$...$" candidate by the characters next to its dollars; empty content is turned down
 * first, because front() and back() need a character.
 */
#include "inline_math_rule.h"

namespace mdview {
namespace {

constexpr bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

bool accept_inline_math(std::string_view content, char after_closing) {
    if (content.empty()) {
        return false;
    }
    if (is_space(content.front()) || is_space(content.back())) {
        return false;
    }
    return !(after_closing >= '0' && after_closing <= '9');
}

} // namespace mdview
