#pragma once

#include <QKeySequence>

#include <optional>
#include <string_view>

namespace orvane::reader {

// Parses a keystroke written as lower-case modifiers joined to the key by "-" ("ctrl-o",
// "shift-f3", "ctrl--" for Ctrl with minus, "ctrl-\" for Ctrl with backslash). Nothing when
// the text is not such a keystroke.
std::optional<QKeySequence> parse_keystroke(std::string_view text);

} // namespace orvane::reader
