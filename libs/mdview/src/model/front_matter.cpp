/*
 * Finds a metadata block at the top of a Markdown text by walking its lines as byte offsets,
 * without copying them. The first line, trimmed at its end, has to be "---"; the walk then stops
 * at the first line that is "---" or "...", and gives up at the end of the text or at the line
 * limit. A shorter entry point returns just the index of that closing line.
 */
#include "front_matter.h"

#include "mdview/model.h"

namespace mdview {
namespace {

// Unicode White_Space characters, as UTF-8, that end-trimming removes.
bool ends_with_white_space(std::string_view text, std::size_t& length) {
    if (text.empty()) {
        return false;
    }
    const char last = text.back();
    if (last == ' ' || last == '\t' || last == '\n' || last == '\v' || last == '\f' ||
        last == '\r') {
        length = 1;
        return true;
    }
    static constexpr std::string_view kMultiByte[] = {
        "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
        "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
        "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
        "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
    };
    // Whole UTF-8 sequences are compared, since a last byte such as A0 also ends letters: C3 A0 is
    // "à" and must stay.
    for (const std::string_view space : kMultiByte) {
        if (text.ends_with(space)) {
            length = space.size();
            return true;
        }
    }
    return false;
}

std::string_view end_trimmed(std::string_view text) {
    std::size_t length = 0;
    while (ends_with_white_space(text, length)) {
        text.remove_suffix(length);
    }
    return text;
}

} // namespace

std::optional<FrontMatterSpan> find_front_matter(std::string_view markdown) {
    // Lines are cut behind every LF; a line's text drops its trailing CR and LF characters.
    std::uint64_t line_start = 0;
    std::uint64_t body_start = 0;
    // Index 0 is the opening line, so the closing line's index may be as high as
    // kFrontMatterMaxLines itself.
    for (std::uint32_t index = 0; index <= kFrontMatterMaxLines; ++index) {
        if (line_start >= markdown.size()) {
            return std::nullopt;
        }
        const std::size_t newline = markdown.find('\n', line_start);
        const std::uint64_t next =
            newline == std::string_view::npos ? markdown.size() : newline + 1;
        std::string_view text = markdown.substr(line_start, next - line_start);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.remove_suffix(1);
        }
        const std::string_view trimmed = end_trimmed(text);
        if (index == 0) {
            if (trimmed != "---") {
                return std::nullopt;
            }
            body_start = next;
        } else if (trimmed == "---" || trimmed == "...") {
            return FrontMatterSpan{index, body_start, line_start, next};
        }
        line_start = next;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> front_matter_end_line(std::string_view markdown) {
    if (const auto span = find_front_matter(markdown)) {
        return span->closing_line;
    }
    return std::nullopt;
}

} // namespace mdview
