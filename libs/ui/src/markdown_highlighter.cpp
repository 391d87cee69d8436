/*
 * Styles Markdown one line at a time, writing one style per byte and returning the state to pass
 * in with the next line. That state is kMarkdownStartState outside a fenced code block; inside one
 * it packs the fence character and length. Within a fence only the closing line is looked for.
 * Elsewhere fences and headings are tried first, then quote and list markers, and InlineStyler
 * handles the remaining text. Lines have to be fed in order, because an opening fence affects each
 * line up to its close.
 */
#include <ui/markdown_highlighter.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>

namespace ui {

namespace {

constexpr std::size_t kMaxIndent = 3;
constexpr std::size_t kMinFenceRun = 3;
// Caps the stored run so that shifting it by two bits stays well within an int.
constexpr int kFenceRunLimit = 0xffff;

// The low two bits hold the character and the rest the run length: three backticks give 1 | 3 << 2
// = 13, four tildes 2 | 4 << 2 = 18. The kind is 1 or 2, so the result is never 0.
MarkdownLineState fence_state(char fence_char, std::size_t run) {
    const int kind = fence_char == '`' ? 1 : 2;
    return kind | (static_cast<int>(std::min<std::size_t>(run, kFenceRunLimit)) << 2);
}

// Meaningful only for states made by fence_state(); any kind other than 1 reads as a tilde.
char state_fence_char(MarkdownLineState state) {
    return (state & 3) == 1 ? '`' : '~';
}
std::size_t state_fence_run(MarkdownLineState state) {
    return static_cast<std::size_t>(state >> 2);
}

bool is_space(char c) {
    return c == ' ' || c == '\t';
}

// Counts spaces only, so a leading tab gives an indent of 0.
std::size_t indent_of(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && line[i] == ' ') {
        ++i;
    }
    return i;
}

std::size_t run_length(std::string_view line, std::size_t from, char c) {
    std::size_t i = from;
    while (i < line.size() && line[i] == c) {
        ++i;
    }
    return i - from;
}

// Also true when nothing follows `from`. Tabs count as spaces here.
bool only_spaces_after(std::string_view line, std::size_t from) {
    return std::all_of(line.begin() + static_cast<std::ptrdiff_t>(from), line.end(),
                       [](char c) { return is_space(c); });
}

// Covers `from` up to but not including `to`. Nothing is checked, so `styles` must reach at least
// to `to`.
void fill(std::span<MarkdownStyle> styles, std::size_t from, std::size_t to, MarkdownStyle style) {
    std::fill(styles.begin() + static_cast<std::ptrdiff_t>(from),
              styles.begin() + static_cast<std::ptrdiff_t>(to), style);
}

// Inline spans of one line. When no valid closing delimiter of a kind follows a position,
// none follows any later position either; remembering that per kind keeps a line full of
// unmatched delimiters linear instead of quadratic.
class InlineStyler {
public:
    InlineStyler(std::string_view line, std::span<MarkdownStyle> styles)
        : line_(line)
        , styles_(styles) {
        // Here npos means that no search of this kind has failed yet.
        failed_from_.fill(std::string_view::npos);
    }

    // Each handler returns the position where scanning resumes. A matched span is skipped whole,
    // so markup nested inside it gets no style of its own.
    void run(std::size_t from) {
        std::size_t i = from;
        while (i < line_.size()) {
            const char c = line_[i];
            std::size_t next = i + 1;
            if (c == '\\' && i + 1 < line_.size()) {
                // Skips the escaped character too, so the star in "\*" cannot open emphasis.
                next = i + 2;
            } else if (c == '`') {
                next = code_span(i);
            } else if (c == '[' || (c == '!' && i + 1 < line_.size() && line_[i + 1] == '[')) {
                next = link(i);
            } else if (c == '<') {
                next = autolink(i);
            } else if (c == '*' || c == '_') {
                next = emphasis(i);
            }
            i = std::max(next, i + 1);
        }
    }

private:
    // Backtick runs up to this length open code spans; longer runs are taken literally.
    static constexpr std::size_t kMaxBacktickRun = 16;
    // One failure record per kind of delimiter, since a missing ")" says nothing about a missing
    // "]". Backtick runs need one per length: a run of 1 uses kFirstBacktickSlot and a run of 16
    // the last slot.
    enum Slot : std::size_t {
        kStar,
        kDoubleStar,
        kUnderscore,
        kDoubleUnderscore,
        kCloseBracket,
        kCloseParen,
        kCloseAngle,
        kFirstBacktickSlot,
        kSlotCount = kFirstBacktickSlot + kMaxBacktickRun
    };

    // The first occurrence of `token` at or after `from` for which `valid` holds, or npos.
    template <typename Valid>
    std::size_t find_closing(std::size_t slot, std::string_view token, std::size_t from,
                             Valid valid) {
        std::size_t& failed = failed_from_[slot];
        // In "*a *b *c" the search from 1 finds no valid star and records 1; the star at 3 would
        // search from 4, so it gives up here without scanning.
        if (failed != std::string_view::npos && from >= failed) {
            return std::string_view::npos;
        }
        for (std::size_t search = from;;) {
            const std::size_t found = line_.find(token, search);
            if (found == std::string_view::npos) {
                failed = failed == std::string_view::npos ? from : std::min(failed, from);
                return found;
            }
            if (valid(found)) {
                return found;
            }
            // Advances by one character, not by the token's length, so overlapping matches are
            // tried too.
            search = found + 1;
        }
    }

    std::size_t code_span(std::size_t start) {
        const std::size_t run = run_length(line_, start, '`');
        if (run > kMaxBacktickRun) {
            return start + run;
        }
        const std::string_view token = line_.substr(start, run);
        const std::size_t close =
            find_closing(kFirstBacktickSlot + run - 1, token, start + run, [&](std::size_t at) {
                // The closing run must have exactly the opening length. In "`a``b`" the double run
                // is rejected at both of its positions and the span closes at the last backtick.
                // `at` lies after the opener, so at - 1 is a valid index.
                return line_[at - 1] != '`' && run_length(line_, at, '`') == run;
            });
        if (close == std::string_view::npos) {
            return start + run;
        }
        fill(styles_, start, close + run, MarkdownStyle::Code);
        return close + run;
    }

    std::size_t link(std::size_t start) {
        const std::size_t open = line_[start] == '!' ? start + 1 : start;
        const auto any = [](std::size_t) { return true; };
        const std::size_t close = find_closing(kCloseBracket, "]", open + 1, any);
        if (close == std::string_view::npos) {
            return open + 1;
        }
        // Only "[text](target)" and "[text][label]" count: a bracket alone may be anything.
        std::size_t end = std::string_view::npos;
        if (close + 1 < line_.size() && line_[close + 1] == '(') {
            const std::size_t paren = find_closing(kCloseParen, ")", close + 2, any);
            if (paren != std::string_view::npos) {
                end = paren + 1;
            }
        } else if (close + 1 < line_.size() && line_[close + 1] == '[') {
            // An empty label is accepted: in "[a][]" the first bracket closes at 2, this search
            // starts at 4 and finds "]" there, so the link ends at 5.
            const std::size_t ref = find_closing(kCloseBracket, "]", close + 2, any);
            if (ref != std::string_view::npos) {
                end = ref + 1;
            }
        }
        if (end == std::string_view::npos) {
            // Every "[" before `close` would find the same "]": skip them all.
            return close + 1;
        }
        fill(styles_, start, end, MarkdownStyle::Link);
        return end;
    }

    std::size_t autolink(std::size_t start) {
        const std::string_view rest = line_.substr(start + 1);
        const bool looks_like_address = rest.starts_with("http://") ||
                                        rest.starts_with("https://") || rest.starts_with("mailto:");
        // Other text in angle brackets, such as an HTML tag, stays unstyled, and scanning goes on
        // right after the "<".
        if (!looks_like_address) {
            return start + 1;
        }
        const std::size_t close =
            find_closing(kCloseAngle, ">", start + 1, [](std::size_t) { return true; });
        if (close == std::string_view::npos) {
            return start + 1;
        }
        fill(styles_, start, close + 1, MarkdownStyle::Link);
        return close + 1;
    }

    std::size_t emphasis(std::size_t start) {
        const char c = line_[start];
        const std::size_t run = run_length(line_, start, c);
        const std::size_t after = start + run;
        // An opening delimiter is followed by a non-space; '_' does not open inside a word.
        if (after >= line_.size() || is_space(line_[after])) {
            return after;
        }
        // Keeps names like snake_case plain. The cast is needed because isalnum() is undefined for
        // negative char values.
        if (c == '_' && start > 0 && std::isalnum(static_cast<unsigned char>(line_[start - 1]))) {
            return after;
        }
        const bool strong = run >= 2;
        const std::string_view token = strong ? (c == '*' ? "**" : "__") : (c == '*' ? "*" : "_");
        const std::size_t slot =
            c == '*' ? (strong ? kDoubleStar : kStar) : (strong ? kDoubleUnderscore : kUnderscore);
        // A closing delimiter follows a non-space.
        const std::size_t close = find_closing(
            slot, token, after, [&](std::size_t at) { return !is_space(line_[at - 1]); });
        if (close == std::string_view::npos) {
            return after;
        }
        // Takes in the whole closing run. In "***a***" the token is "**", found at 4, and the run
        // of 3 moves the end to 7, so no star is left over to open another span.
        const std::size_t end = close + run_length(line_, close, c);
        fill(styles_, start, end, strong ? MarkdownStyle::Strong : MarkdownStyle::Emphasis);
        return end;
    }

    std::string_view line_;
    std::span<MarkdownStyle> styles_;
    std::array<std::size_t, kSlotCount> failed_from_{};
};

// The end of a list marker ("- ", "* ", "+ ", "1. ", "2) ") starting at `at`, or 0.
std::size_t list_marker_end(std::string_view line, std::size_t at) {
    if (at >= line.size()) {
        return 0;
    }
    const char c = line[at];
    if (c == '-' || c == '*' || c == '+') {
        return at + 1 < line.size() && is_space(line[at + 1]) ? at + 1 : 0;
    }
    std::size_t i = at;
    // Stops after nine digits. A tenth digit then fails the check for "." or ")", so the number is
    // not a marker.
    while (i < line.size() && i - at < 9 && line[i] >= '0' && line[i] <= '9') {
        ++i;
    }
    if (i == at || i >= line.size() || (line[i] != '.' && line[i] != ')')) {
        return 0;
    }
    return i + 1 == line.size() || is_space(line[i + 1]) ? i + 1 : 0;
}

} // namespace

// `styles` must hold at least line.size() entries, and `state` must be what the previous line
// returned, or kMarkdownStartState for the first line.
MarkdownLineState style_markdown_line(std::string_view line, MarkdownLineState state,
                                      std::span<MarkdownStyle> styles) {
    fill(styles, 0, line.size(), MarkdownStyle::Default);
    const std::size_t indent = indent_of(line);

    if (state != kMarkdownStartState) {
        const char fence_char = state_fence_char(state);
        if (indent <= kMaxIndent) {
            const std::size_t run = run_length(line, indent, fence_char);
            // The closing run may be longer than the opening one but not shorter, and no text may
            // follow it. After an opening of four backticks, a line of three is still code.
            if (run >= state_fence_run(state) && only_spaces_after(line, indent + run)) {
                fill(styles, 0, line.size(), MarkdownStyle::FenceMark);
                return kMarkdownStartState;
            }
        }
        fill(styles, 0, line.size(), MarkdownStyle::Code);
        return state;
    }

    if (indent <= kMaxIndent && indent < line.size()) {
        const char first = line[indent];
        if (first == '`' || first == '~') {
            const std::size_t run = run_length(line, indent, first);
            // A backtick fence's info string may not hold a backtick.
            const bool valid =
                run >= kMinFenceRun &&
                (first == '~' || line.find('`', indent + run) == std::string_view::npos);
            // When this fails, a line such as "```x```" falls through to the inline pass and is
            // styled as a code span.
            if (valid) {
                fill(styles, 0, line.size(), MarkdownStyle::FenceMark);
                return fence_state(first, run);
            }
        }
        // A setext underline of "=" marks the line above as a heading; "-" may as well be a
        // thematic break or a list, so only "=" is taken.
        if (first == '=' && only_spaces_after(line, indent + run_length(line, indent, '='))) {
            fill(styles, 0, line.size(), MarkdownStyle::Heading);
            return kMarkdownStartState;
        }
        if (first == '#') {
            const std::size_t run = run_length(line, indent, '#');
            // "#tag" and a run of seven are ordinary text, while a bare "##" counts as a heading.
            // The size test comes first so that the index stays within the line.
            if (run <= 6 && (indent + run == line.size() || is_space(line[indent + run]))) {
                fill(styles, 0, line.size(), MarkdownStyle::Heading);
                return kMarkdownStartState;
            }
        }
    }

    // Block quote markers, possibly nested ("> > text"), then a list marker.
    std::size_t content = indent;
    MarkdownStyle base = MarkdownStyle::Default;
    // For "> > text" content moves from 0 to 2 to 4, past each marker and the spaces after it. The
    // distance limit stops the loop from taking a marker more than 12 characters beyond the
    // indent.
    while (content < line.size() && content - indent <= kMaxIndent * 4 && line[content] == '>') {
        base = MarkdownStyle::Quote;
        ++content;
        while (content < line.size() && is_space(line[content])) {
            ++content;
        }
    }
    if (base == MarkdownStyle::Quote) {
        // Painted over the whole line first. List markers and inline spans then overwrite their
        // own ranges, and plain text keeps the quote style.
        fill(styles, 0, line.size(), MarkdownStyle::Quote);
    }
    while (content < line.size() && is_space(line[content])) {
        ++content;
    }
    if (const std::size_t marker_end = list_marker_end(line, content); marker_end != 0) {
        fill(styles, content, marker_end, MarkdownStyle::ListMarker);
        content = marker_end;
        // A task list item's box: "[ ]", "[x]" or "[X]".
        std::size_t box = content;
        while (box < line.size() && is_space(line[box])) {
            ++box;
        }
        const std::string_view rest = line.substr(box);
        // In "- [x] done" the marker ends at 1, the box starts at 2 and the content at 5.
        // "[x](target)" fails the last test, since no space follows the bracket, and is left for
        // the link rule.
        if (rest.size() >= 3 && rest[0] == '[' && rest[2] == ']' &&
            (rest[1] == ' ' || rest[1] == 'x' || rest[1] == 'X') &&
            (rest.size() == 3 || is_space(rest[3]))) {
            fill(styles, box, box + 3, MarkdownStyle::ListMarker);
            content = box + 3;
        }
    }
    // Starts after the markers, so the "*" of a bullet is not tried as emphasis. Inline spans end
    // with their line, which is why the start state is returned.
    InlineStyler(line, styles).run(content);
    return kMarkdownStartState;
}

} // namespace ui
