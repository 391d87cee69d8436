/*
 * Appends randomly chosen Markdown blocks until the requested size is passed, then trims the text
 * to exactly that size. A block writer picks the kind and fills it with random words, but leaves a
 * code fence open for the caller to close. The ill-formed variant overwrites letters of the
 * finished text in place, so its length stays the same. Both functions start a fresh generator
 * from the same seed, which makes the output depend on the size alone.
 */
#include "generated_document.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace orvane::bench {
namespace {

// A small linear congruential generator, so the document is the same on every machine.
class Random {
public:
    // Returns 0 to bound - 1; bound must not be zero. The state wraps modulo 2^64, and the top 31
    // bits are used because the low bits of such a generator repeat after short periods.
    std::uint32_t next(std::uint32_t bound) {
        state_ = state_ * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint32_t>(state_ >> 33) % bound;
    }

private:
    std::uint64_t state_ = 0x5eed;
};

constexpr std::array<std::string_view, 16> kWords = {
    "the",  "reader", "shows", "markdown", "outline", "heading", "scroll", "search",
    "café", "naïve",  "über",  "2024",     "x²",      "e-mail",  "don't",  "snake_case"};
constexpr std::array<std::string_view, 8> kCjk = {"中文",   "文档",   "标题", "阅读",
                                                  "テスト", "한국어", "検索", "大纲"};

void sentence(std::string& out, Random& random, std::size_t words) {
    for (std::size_t i = 0; i < words; ++i) {
        if (i > 0) {
            out += ' ';
        }
        out += kWords[random.next(kWords.size())];
    }
    out += ".";
}

// Draws 0 to 9: cases 0 to 4 come up about once in ten each, and plain paragraphs take the other
// half. Except for code, a block ends with a blank line, so the next one starts cleanly.
void block(std::string& out, Random& random) {
    switch (random.next(10)) {
    case 0: {
        const std::uint32_t level = 1 + random.next(6);
        out.append(level, '#');
        out += ' ';
        sentence(out, random, 2 + random.next(5));
        out += random.next(4) == 0 ? " ##\n\n" : "\n\n";
        break;
    }
    case 1:
        sentence(out, random, 3);
        out += random.next(2) == 0 ? "\n=====\n\n" : "\n-----\n\n";
        break;
    case 2:
        for (std::uint32_t i = 0, n = 2 + random.next(4); i < n; ++i) {
            out += random.next(2) == 0 ? "- " : "1. ";
            sentence(out, random, 4 + random.next(8));
            out += '\n';
        }
        out += '\n';
        break;
    case 3:
        // The caller recognises this opening by its first characters, so a new kind of fence needs
        // a matching close there.
        out += random.next(2) == 0 ? "```cpp\n" : "~~~~\n";
        for (std::uint32_t i = 0, n = 2 + random.next(6); i < n; ++i) {
            out += "    # not a heading: ";
            sentence(out, random, 4);
            out += '\n';
        }
        break;
    case 4:
        for (std::uint32_t i = 0, n = 1 + random.next(3); i < n; ++i) {
            for (std::uint32_t j = 0, m = 8 + random.next(20); j < m; ++j) {
                out += kCjk[random.next(kCjk.size())];
            }
            out += "。\n";
        }
        out += '\n';
        break;
    default:
        for (std::uint32_t i = 0, n = 1 + random.next(5); i < n; ++i) {
            sentence(out, random, 6 + random.next(14));
            out += '\n';
        }
        out += '\n';
        break;
    }
}

} // namespace

std::string generated_markdown(std::size_t size) {
    std::string out;
    out.reserve(size + 4096);
    out += "---\ntitle: Generated\ntags: [bench]\n---\n\n";
    Random random;
    while (out.size() < size) {
        const std::size_t before = out.size();
        block(out, random);
        // Close the fence a code block opened.
        if (out.compare(before, 3, "```") == 0) {
            out += "```\n\n";
        } else if (out.compare(before, 4, "~~~~") == 0) {
            out += "~~~~\n\n";
        }
    }
    // Cut at a character boundary and pad with ASCII to the exact size.
    out.resize(size);
    // Drops the last character whole if it is not ASCII, even when complete: a text ending in C3
    // A9 loses both bytes to newlines.
    std::size_t cut = size;
    while (cut > 0 && (static_cast<unsigned char>(out[cut - 1]) & 0xC0) == 0x80) {
        --cut;
    }
    if (cut > 0 && static_cast<unsigned char>(out[cut - 1]) >= 0xC0) {
        --cut;
    }
    for (std::size_t i = cut; i < size; ++i) {
        out[i] = '\n';
    }
    return out;
}

std::string generated_invalid_markdown(std::size_t size) {
    std::string out = generated_markdown(size);
    constexpr std::array<std::string_view, 6> kIllFormed = {
        "\xFF", "\xC0\x80", "\xE4\xB8", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80\x80"};
    Random random;
    for (std::size_t at = 4096; at + 8 < size; at += 1024 + random.next(2048)) {
        const std::string_view bad = kIllFormed[random.next(kIllFormed.size())];
        // Only overwrite letters inside words, so no character is cut and no line changes its
        // block structure (an unclosed fence would hide the rest of the document).
        bool inside_word = true;
        // Checks one byte on either side too: a four-byte sequence needs six lowercase letters in
        // a row, otherwise this position is skipped.
        for (std::size_t i = at - 1; i <= at + bad.size(); ++i) {
            inside_word = inside_word && out[i] >= 'a' && out[i] <= 'z';
        }
        if (inside_word) {
            out.replace(at, bad.size(), bad);
        }
    }
    return out;
}

} // namespace orvane::bench
