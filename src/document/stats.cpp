#include "document/document.h"

#include "document/heading_rules.h"
#include "document/unicode_tables.h"
#include "document/utf8.h"

#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvane::document {
namespace {

constexpr std::uint64_t kUnitsPerMinute = 300;

// The scripts written without spaces between words, where each character counts as a word.
constexpr bool is_cjk(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF)     // Hiragana and Katakana
           || (c >= 0x3400 && c <= 0x4DBF)  // CJK Unified Ideographs Extension A
           || (c >= 0x4E00 && c <= 0x9FFF)  // CJK Unified Ideographs
           || (c >= 0xAC00 && c <= 0xD7AF)  // Hangul Syllables
           || (c >= 0xF900 && c <= 0xFAFF)  // CJK Compatibility Ideographs
           || (c >= 0xFF66 && c <= 0xFF9F); // halfwidth Katakana
}

constexpr std::array<bool, 128> kAsciiWord = [] {
    std::array<bool, 128> table{};
    for (char c = '0'; c <= '9'; ++c) {
        table[static_cast<unsigned char>(c)] = true;
    }
    for (char c = 'a'; c <= 'z'; ++c) {
        table[static_cast<unsigned char>(c)] = true;
        table[static_cast<unsigned char>(c - 'a' + 'A')] = true;
    }
    return table;
}();

// Reads one character at `p` and updates the count; returns the position after it.
inline const unsigned char* count_character(const unsigned char* p, const unsigned char* end,
                                            std::uint64_t& units, bool& inside_word) {
    if (*p < 0x80) {
        const bool word = kAsciiWord[*p];
        units += static_cast<std::uint64_t>(word && !inside_word);
        inside_word = word;
        return p + 1;
    }
    const utf8::Step step = utf8::next(p, end);
    if (!step.valid) {
        inside_word = false;
    } else if (is_cjk(step.code_point)) {
        ++units;
        inside_word = false;
    } else if (unicode::is_word_character(step.code_point)) {
        units += static_cast<std::uint64_t>(!inside_word);
        inside_word = true;
    } else {
        inside_word = false;
    }
    return p + step.length;
}

#if defined(__SSE2__)
// One bit per ASCII letter or digit of a 16-byte block.
std::uint32_t ascii_word_mask(__m128i block) {
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8('0' - 1)),
                                        _mm_cmpgt_epi8(_mm_set1_epi8('9' + 1), block));
    // Setting bit 5 folds upper-case letters onto lower-case ones and nothing else onto them.
    const __m128i folded = _mm_or_si128(block, _mm_set1_epi8(0x20));
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)),
                                         _mm_cmpgt_epi8(_mm_set1_epi8('z' + 1), folded));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(digit, letter)));
}

// Set bits of a 16-bit mask, without relying on a population-count instruction.
unsigned bit_count16(std::uint32_t v) {
    v = v - ((v >> 1) & 0x5555u);
    v = (v & 0x3333u) + ((v >> 2) & 0x3333u);
    v = (v + (v >> 4)) & 0x0F0Fu;
    return (v + (v >> 8)) & 0x1Fu;
}
#endif

std::uint64_t count_units(std::string_view line) {
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    const auto* const end = p + line.size();
    std::uint64_t units = 0;
    bool inside_word = false;
#if defined(__SSE2__)
    // Sixteen bytes at a time: among the ASCII bytes at the front of the block, a word starts at
    // each word bit without one just below it; the first other character is read on its own.
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto high = static_cast<std::uint32_t>(_mm_movemask_epi8(block));
        const int ascii = high == 0 ? 16 : std::countr_zero(high);
        const std::uint32_t words = ascii_word_mask(block) & ((1u << ascii) - 1);
        const std::uint32_t starts = words & ~((words << 1) | (inside_word ? 1u : 0u));
        units += bit_count16(starts);
        if (ascii > 0) {
            inside_word = ((words >> (ascii - 1)) & 1u) != 0;
        }
        p += ascii;
        // A run of other characters (CJK text) is read on its own before the next block.
        while (p < end && *p >= 0x80) {
            p = count_character(p, end, units, inside_word);
        }
    }
#endif
    while (p < end) {
        p = count_character(p, end, units, inside_word);
    }
    return units;
}

// Counts words and headings in the same walk; the headings are counted by the very rules that
// scan_headings applies, so both always agree.
class StatsVisitor {
public:
    StatsVisitor()
        : rules_(count_heading_) {}

    void fence_line() { rules_.fence_line(); }

    void content_line(const DocLine& line, const LineShape& shape) {
        stats_.units += count_units(line.text);
        rules_.content_line(line, shape);
    }

    DocStats finish() {
        stats_.headings = count_heading_.count;
        if (stats_.units > 0) {
            stats_.minutes = std::max<std::uint64_t>(1, stats_.units / kUnitsPerMinute);
        }
        return stats_;
    }

private:
    struct CountHeading {
        std::uint64_t count = 0;
        void operator()(const DocLine&, std::string_view, std::uint8_t) { ++count; }
    };

    DocStats stats_;
    CountHeading count_heading_;
    HeadingRules<CountHeading> rules_;
};

} // namespace

DocStats document_stats(std::string_view text) {
    StatsVisitor visitor;
    walk_lines(text, visitor);
    return visitor.finish();
}

} // namespace orvane::document
