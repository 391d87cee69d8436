#include "document/document.h"

#include "document/heading_rules.h"
#include "document/unicode_tables.h"
#include "document/utf8.h"

#include <array>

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

std::uint64_t count_units(std::string_view line) {
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    const auto* const end = p + line.size();
    std::uint64_t units = 0;
    bool inside_word = false;
    while (p < end) {
        if (*p < 0x80) {
            const bool word = kAsciiWord[*p];
            units += static_cast<std::uint64_t>(word && !inside_word);
            inside_word = word;
            ++p;
            continue;
        }
        const utf8::Step step = utf8::next(p, end);
        p += step.length;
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
