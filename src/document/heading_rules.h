/*
 * Finds headings in a stream of lines while keeping just one earlier line in memory. A content
 * line is tried as an ATX heading, then as an underline for the remembered line; if neither fits,
 * it becomes the remembered line itself. A setext heading is therefore reported one line late,
 * with the position of its text line. Lines have to arrive in document order, with fence lines
 * reported too, because they break the link between a text line and an underline.
 */
#pragma once

// The per-line heading rules, shared by scan_headings and document_stats (which only counts).
// Internal to the document model.

#include "document/line_walk.h"
#include "document/text_trim.h"

namespace orvane::document {

// Characters that keep a text line from becoming a setext heading: they begin list items,
// quotes, tables, fences and other block syntax rather than a paragraph.
inline constexpr std::string_view kSetextBlockers = "#>-*+|~`=:";
inline constexpr std::size_t kMaxOrderedListDigits = 9;
inline constexpr std::size_t kMaxAtxLevel = 6;
inline constexpr std::size_t kCodeIndentation = 4;

// Feeds headings to `sink(const DocLine& line, std::string_view text, std::uint8_t level)`.
template <typename Sink>
class HeadingRules {
public:
    explicit HeadingRules(Sink& sink)
        : sink_(sink) {}

    // Without this, "Title", a fenced block and then "===" would turn "Title" into a heading.
    void fence_line() { has_previous_ = false; }

    void content_line(const DocLine& line, const LineShape& shape) {
        // A line indented this far is neither an ATX heading nor an underline, but it can still be
        // the text above one.
        if (shape.indentation >= kCodeIndentation) {
            remember(line);
            return;
        }
        if (!shape.rest.empty() && shape.rest[0] == '#' && try_atx(line, shape.rest)) {
            has_previous_ = false;
            return;
        }
        const std::uint8_t level = underline_level(shape.rest);
        if (level == 0) {
            remember(line);
            return;
        }
        if (has_previous_) {
            const std::string_view text = trim(previous_.text);
            if (may_be_setext_text(text)) {
                sink_(previous_, text, level);
                has_previous_ = false;
                return;
            }
        }
        // Blank lines and unused underlines are remembered too. They replace older text, so
        // "Title", a blank line and "---" give no heading: the remembered text is then empty.
        remember(line);
    }

private:
    void remember(const DocLine& line) {
        // A copy is needed because walk_lines reuses its DocLine for the next line; the view
        // inside still points into the walked text.
        previous_ = line;
        has_previous_ = true;
    }

    bool try_atx(const DocLine& line, std::string_view rest) {
        const std::size_t hashes = std::min(rest.find_first_not_of('#'), rest.size());
        if (hashes > kMaxAtxLevel) {
            return false;
        }
        if (hashes < rest.size() && rest[hashes] != ' ' && rest[hashes] != '\t') {
            return false;
        }
        std::string_view text = trim(rest.substr(hashes));
        if (!text.empty() && text.back() == '#') {
            // Drops a closing run of "#" if white space precedes it: "Title ##" becomes "Title",
            // while "C#" keeps its mark. Text made up of "#" alone becomes empty, and the line is
            // then no heading.
            const std::string_view left = text.substr(0, text.find_last_not_of('#') + 1);
            if (left.empty()) {
                text = left;
            } else if (left.back() == ' ' || left.back() == '\t') {
                text = trim_end(left);
            }
        }
        if (text.empty()) {
            return false;
        }
        sink_(line, text, static_cast<std::uint8_t>(hashes));
        return true;
    }

    // 1 for a line of "=", 2 for a line of "-", else 0.
    static std::uint8_t underline_level(std::string_view rest) {
        if (rest.empty() || (rest[0] != '=' && rest[0] != '-')) {
            return 0;
        }
        if (rest.find_first_not_of(rest[0]) != std::string_view::npos) {
            return 0;
        }
        return rest[0] == '=' ? 1 : 2;
    }

    static bool may_be_setext_text(std::string_view text) {
        if (text.empty() || kSetextBlockers.find(text[0]) != std::string_view::npos) {
            return false;
        }
        // "12. Plans" has two digits and then a dot, so it counts as a list item; "3 apples" may
        // be a heading.
        const std::size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
        const bool ordered_item = digits >= 1 && digits <= kMaxOrderedListDigits &&
                                  digits < text.size() &&
                                  (text[digits] == '.' || text[digits] == ')');
        return !ordered_item;
    }

    // Held by reference, so the sink must outlive this object.
    Sink& sink_;
    DocLine previous_;
    bool has_previous_ = false;
};

} // namespace orvane::document
