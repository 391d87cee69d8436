#pragma once

// The rule that decides whether "$...$" is a formula, as readers know it from the big code
// hosts and pandoc: the opening "$" is not followed by white space, the closing "$" is not
// preceded by white space nor followed by a digit. So "costs $5 and $10" stays text.

#include <string_view>

namespace mdview {

// content: the text between the dollars; after_closing: the character after the closing "$"
// (0 at the end of the text).
bool accept_inline_math(std::string_view content, char after_closing);

} // namespace mdview
