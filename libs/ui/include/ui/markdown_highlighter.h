#pragma once

// The light Markdown syntax mode of the code editor, line by line: headings, emphasis and
// strong emphasis, code spans and fenced code, links, list markers and block quotes.
//
// Styling works on UTF-8 bytes, one style per byte, and on one line at a time with a small
// state carried from line to line (whether a fence is open), so an editor can style only the
// lines it shows. Each line is styled in time linear in its length, whatever its content.

#include <cstdint>
#include <span>
#include <string_view>

namespace ui {

enum class MarkdownStyle : std::uint8_t {
    Default,
    Heading,
    Emphasis,
    Strong,
    Code,      // code spans and the lines inside a fence
    FenceMark, // the opening and closing lines of a fence
    Link,
    ListMarker,
    Quote,
    Count
};

// The state at the start of a line, as a plain integer an editor can store per line: 0 outside
// a fence; inside one, the fence character and the length of its opening run.
using MarkdownLineState = int;
inline constexpr MarkdownLineState kMarkdownStartState = 0;

// Styles `line` (without its line end) given the state at its start, writing one style per
// byte into `styles` (at least line.size() long), and returns the state for the next line.
MarkdownLineState style_markdown_line(std::string_view line, MarkdownLineState state,
                                      std::span<MarkdownStyle> styles);

} // namespace ui
