/*
 * Builds a document from numbered sections, each with a heading, an English paragraph, a Chinese
 * paragraph and one special construct such as a table or a list. The section number alone decides
 * the heading level, the sentences and the construct, so no random numbers are involved. Sections
 * are added whole until the size is reached, so a smaller document is a prefix of a larger one.
 */
#include "generated_markdown.h"

#include <array>
#include <string_view>

namespace mdview::bench {
namespace {

constexpr std::array<std::string_view, 6> kEnglish = {
    "The quick brown fox jumps over the lazy dog, and *then* it rests for a while. ",
    "A reader wants to find the **important** parts fast; `grep` is not always at hand. ",
    "See [the manual](https://example.com/manual \"Manual\") for details on ~~old~~ options. ",
    "Energy is $E = mc^2$ and the price stays at $5 for everyone, not $10. ",
    "Long documents need a fast view: www.example.org shows how, and so does <https://x.io>. ",
    "Line one ends here  \nand the next line follows after a hard break. ",
};

// UTF-8 written as bytes. Some literals break off inside a character, which is whole again once
// the compiler joins them, so keep their order. A hex escape swallows all hex digits after it, so
// never put one directly behind.
constexpr std::array<std::string_view, 4> kChinese = {
    "\xE8\xBF\x99\xE6\x98\xAF\xE4\xB8\x80\xE6\xAE\xB5\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\x87\xE6"
    "\x9C\xAC\xEF\xBC\x8C\xE7\x94\xA8\xE6\x9D\xA5\xE6\xB5\x8B\xE8\xAF\x95\xE6\x8D\xA2\xE8\xA1"
    "\x8C\xE5\x92\x8C\xE6\x90\x9C\xE7\xB4\xA2\xE3\x80\x82",
    "\xE9\x98\x85\xE8\xAF\xBB\xE5\x99\xA8\xE5\xBA\x94\xE8\xAF\xA5**\xE5\xBE\x88\xE5\xBF\xAB**"
    "\xEF\xBC\x8C\xE5\x8D\xB3\xE4\xBD\xBF\xE6\x96\x87\xE4\xBB\xB6\xE5\xBE\x88\xE5\xA4\xA7\xE3"
    "\x80\x82",
    "\xE8\xA1\xA8\xE6\xA0\xBC\xE3\x80\x81\xE5\x88\x97\xE8\xA1\xA8\xE5\x92\x8C\xE4\xBB\xA3\xE7"
    "\xA0\x81\xE5\x9D\x97\xE9\x83\xBD\xE8\xA6\x81\xE6\xAD\xA3\xE7\xA1\xAE\xE6\x98\xBE\xE7\xA4"
    "\xBA `code` \xE3\x80\x82",
    "\xE5\x85\xAC\xE5\xBC\x8F $a^2 + b^2 = c^2$ \xE4\xB9\x9F\xE5\x8F\xAF\xE4\xBB\xA5\xE5\x86\x99"
    "\xE5\x9C\xA8\xE6\xAE\xB5\xE8\x90\xBD\xE9\x87\x8C\xE3\x80\x82",
};

// Writes 3 to 7 sentences, starting at a position set by the seed. Seed 4 in English gives seven:
// 4, 5, 0, 1, 2, 3, 4.
void append_paragraph(std::string& out, std::size_t seed, bool chinese) {
    const std::size_t sentences = 3 + seed % 5;
    for (std::size_t i = 0; i < sentences; ++i) {
        out += chinese ? kChinese[(seed + i) % kChinese.size()]
                       : kEnglish[(seed + i) % kEnglish.size()];
        if (i % 2 == 1) {
            out += '\n'; // soft breaks inside the paragraph
        }
    }
    out += "\n\n";
}

// Levels cycle through 1 to 3 and constructs through 6, so a construct keeps its level: section 7
// is a level 2 heading with a table, as is section 1.
void append_section(std::string& out, std::size_t n) {
    out += std::string(1 + n % 3, '#') + " Section " + std::to_string(n) +
           " \xE7\xAB\xA0\xE8\x8A\x82\n\n";
    append_paragraph(out, n, false);
    append_paragraph(out, n + 1, true);
    switch (n % 6) {
    case 0:
        out += "- first item with *emphasis*\n- second item\n  - nested item with `code`\n"
               "- [x] a finished task\n- [ ] an open task\n\n";
        break;
    case 1:
        out += "| Name | Value | Note |\n|:-----|------:|:----:|\n";
        for (int row = 0; row < 5; ++row) {
            out += "| row " + std::to_string(row) + " | " + std::to_string(row * 17) +
                   " | **bold** \xE4\xB8\xAD |\n";
        }
        out += '\n';
        break;
    case 2:
        out += "```cpp\nint main() {\n    std::puts(\"hello\");\n    return 0;\n}\n```\n\n";
        break;
    case 3:
        out += "> A quoted paragraph that spans\n> two lines, with a [link](#anchor).\n>\n"
               "> > And a nested quote.\n\n";
        break;
    case 4:
        out += "$$\n\\int_0^1 x^2 \\, dx = \\frac{1}{3}\n$$\n\n1. one\n2. two\n3. three\n\n";
        break;
    case 5:
        // The blank line after the div ends the raw HTML block; without it the rule would become
        // part of the HTML.
        out += "![diagram](/tmp/picture.png \"A picture\")\n\n<div align=\"center\">raw</div>\n\n"
               "---\n\n";
        break;
    }
}

} // namespace

std::string generated_markdown(std::size_t size) {
    std::string out;
    // The last section starts below the size and is far shorter than 4 KiB, so the buffer does not
    // grow again.
    out.reserve(size + 4096);
    out += "---\ntitle: Generated\nauthor: bench\n---\n\n";
    for (std::size_t n = 0; out.size() < size; ++n) {
        append_section(out, n);
    }
    return out;
}

} // namespace mdview::bench
