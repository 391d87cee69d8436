#pragma once

// The line walk that the heading scan and the statistics share, so that both skip exactly the
// same front matter and fenced code. Internal to the document model.

#include "document/document.h"

#include <cstring>

namespace orvane::document {

// Yields the lines of split_lines one at a time, without building the list.
class LineCursor {
public:
    explicit LineCursor(std::string_view text)
        : text_(text) {}

    bool next(DocLine& line) {
        if (position_ >= text_.size()) {
            return false;
        }
        const char* const begin = text_.data() + position_;
        const std::size_t left = text_.size() - position_;
        const void* found = std::memchr(begin, '\n', left);
        std::size_t length =
            found ? static_cast<std::size_t>(static_cast<const char*>(found) - begin) : left;
        const std::size_t segment = found ? length + 1 : left;
        while (length > 0 && begin[length - 1] == '\r') {
            --length;
        }
        line.start = position_;
        line.text = std::string_view(begin, length);
        position_ += segment;
        return true;
    }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

// Lines 0 to 99 are all front_matter_end ever looks at.
inline constexpr std::size_t kFrontMatterLineLimit = 100;

// The number of lines that front matter takes at the top of the text (0 when there is none).
std::size_t front_matter_line_count(std::string_view text);

struct LineShape {
    // Leading U+0020 characters; tabs are no indentation.
    std::size_t indentation = 0;
    // The line behind its indentation.
    std::string_view rest;
};

inline LineShape shape_of(std::string_view line) {
    std::size_t spaces = 0;
    while (spaces < line.size() && line[spaces] == ' ') {
        ++spaces;
    }
    return {spaces, line.substr(spaces)};
}

inline constexpr std::size_t kMaxFenceIndentation = 3;

// Walks the lines after any front matter, tracking fenced code. `visitor` gets
// `fence_line()` for each line that opens, closes or lies inside a fence, and
// `content_line(const DocLine&, const LineShape&)` for every other line.
template <typename Visitor>
void walk_lines(std::string_view text, Visitor& visitor) {
    LineCursor cursor(text);
    DocLine line;
    for (std::size_t skip = front_matter_line_count(text); skip > 0; --skip) {
        cursor.next(line);
    }
    char32_t fence_character = 0; // 0 while no fence is open
    std::uint64_t fence_run = 0;
    while (cursor.next(line)) {
        const LineShape shape = shape_of(line.text);
        // Only lines that begin with a backtick or tilde can open or close a fence.
        const bool may_be_fence = shape.indentation <= kMaxFenceIndentation &&
                                  !shape.rest.empty() &&
                                  (shape.rest[0] == '`' || shape.rest[0] == '~');
        if (fence_character != 0) {
            if (may_be_fence) {
                const auto fence = fence_opener(shape.rest);
                if (fence && fence->first == fence_character && fence->second >= fence_run) {
                    fence_character = 0;
                }
            }
            visitor.fence_line();
            continue;
        }
        if (may_be_fence) {
            if (const auto fence = fence_opener(shape.rest)) {
                fence_character = fence->first;
                fence_run = fence->second;
                visitor.fence_line();
                continue;
            }
        }
        visitor.content_line(line, shape);
    }
}

} // namespace orvane::document
