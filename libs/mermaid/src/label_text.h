#pragma once

#include "text_measure.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mermaid {

struct TextRun {
    std::string text;
    bool bold = false;
    bool italic = false;

    friend bool operator==(const TextRun&, const TextRun&) = default;
};

struct TextLine {
    std::vector<TextRun> runs;
    double width = 0;
};

// A label broken into lines and measured. Lines are 1.1 em apart, as Mermaid's SVG labels.
struct LabelBlock {
    std::vector<TextLine> lines;
    FontStyle style;
    double width = 0;
    double height = 0;
    double line_step = 0;
    double ascent = 0;

    bool empty() const { return lines.empty(); }
};

enum class LabelSyntax { Plain, Markdown };

// While one of these lives (one render), text widths are remembered on this thread: diagrams
// repeat their labels' lines and words. Nested scopes share the outermost one.
class TextWidthScope {
public:
    TextWidthScope();
    ~TextWidthScope();
    TextWidthScope(const TextWidthScope&) = delete;
    TextWidthScope& operator=(const TextWidthScope&) = delete;

private:
    bool m_owner = false;
};

// text_width, remembered within a TextWidthScope.
double measured_width(std::string_view utf8, const FontStyle& style);

// One UTF-8 character at pos: its length (1 for a stray byte) and its code point in cp.
std::size_t utf8_char(std::string_view s, std::size_t pos, std::uint32_t& cp);
// East Asian wide characters, between which a line may break without a space.
bool is_wide_character(std::uint32_t cp);

// Mermaid's entity codes (#9829; #quot;) and the HTML ones (&amp; &#9829;) to UTF-8.
std::string decode_entities(std::string_view text);

// Splits a label at <br> (and newlines), applies Markdown emphasis for Markdown strings and
// <b>/<i> tags otherwise, and wraps lines longer than wrap_width px (0: no wrapping).
LabelBlock layout_label(std::string_view text, LabelSyntax syntax, const FontStyle& style,
                        double wrap_width = 0);

} // namespace mermaid
