/*
 * Splits text into lines and recognises the two constructs that the line walk skips, front matter
 * and fenced code. The lines come from LineCursor and are views into the input, so nothing is
 * copied. The front-matter count gathers a bounded head of the text and hands it to
 * front_matter_end, so one rule decides both.
 */
#include "document/document.h"

#include "document/line_walk.h"
#include "document/text_trim.h"

#include <algorithm>
#include <array>

namespace orvane::document {

std::vector<DocLine> split_lines(std::string_view text) {
    std::vector<DocLine> lines;
    // One slot per LF plus one for a last piece without LF, so the vector does not regrow.
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    LineCursor cursor(text);
    DocLine line;
    while (cursor.next(line)) {
        lines.push_back(line);
    }
    return lines;
}

std::optional<std::size_t> front_matter_end(std::span<const DocLine> lines) {
    if (lines.empty() || trim_end(lines[0].text) != "---") {
        return std::nullopt;
    }
    const std::size_t last = std::min(lines.size(), kFrontMatterLineLimit);
    for (std::size_t i = 1; i < last; ++i) {
        const std::string_view text = trim_end(lines[i].text);
        if (text == "---" || text == "...") {
            return i;
        }
    }
    return std::nullopt;
}

std::size_t front_matter_line_count(std::string_view text) {
    std::array<DocLine, kFrontMatterLineLimit> head;
    std::size_t count = 0;
    LineCursor cursor(text);
    // Most texts without front matter stop here after one line is read.
    if (!cursor.next(head[0]) || trim_end(head[0].text) != "---") {
        return 0;
    }
    count = 1;
    while (count < head.size() && cursor.next(head[count])) {
        ++count;
    }
    const auto end = front_matter_end(std::span<const DocLine>(head.data(), count));
    return end ? *end + 1 : 0;
}

std::optional<std::pair<char32_t, std::uint64_t>> fence_opener(std::string_view rest) {
    if (rest.empty() || (rest[0] != '`' && rest[0] != '~')) {
        return std::nullopt;
    }
    const char fence = rest[0];
    const std::size_t run = std::min(rest.find_first_not_of(fence), rest.size());
    if (run < 3) {
        return std::nullopt;
    }
    // A line such as "```a```" is inline code, not an opener. Tildes have no such limit.
    if (fence == '`' && rest.find('`', run) != std::string_view::npos) {
        return std::nullopt;
    }
    return std::pair<char32_t, std::uint64_t>{static_cast<char32_t>(fence), run};
}

} // namespace orvane::document
