#pragma once

// The document model: a Markdown file's bytes to text plus its encoding facts and back, the
// document's headings, and its word, heading and reading-time counts.
//
// Everything here is a pure function: no state, no I/O, nothing thrown. Raw file bytes come in
// and go out as std::string_view / std::string holding arbitrary bytes; every other text is
// UTF-8. Offsets are byte offsets into the decoded text. Functions that take a text accept any
// bytes: bytes that are not well-formed UTF-8 count as characters that are neither white space
// nor word characters.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::document {

struct DecodedText {
    // The file without a leading byte-order mark, each maximal ill-formed UTF-8 subpart replaced
    // by U+FFFD, line ends exactly as in the file.
    std::string text;
    // The file began with EF BB BF (only one mark is removed).
    bool has_bom = false;
    // The file counts as a CR LF file: at least one CR LF pair, and twice their number is at
    // least the number of LFs.
    bool crlf = false;
    // The bytes after the byte-order mark are not well-formed UTF-8.
    bool invalid_utf8 = false;

    friend bool operator==(const DecodedText&, const DecodedText&) = default;
};

// Decodes a file's bytes. Linear time; cannot fail.
DecodedText decode_text(std::string_view bytes);

// The bytes to write for `text`: every line end (CR LF or LF) in the style `crlf` chooses, a
// lone CR kept as it is, EF BB BF in front when `has_bom`. Linear time; cannot fail.
std::string encode_text(std::string_view text, bool has_bom, bool crlf);

// One line of a text. `text` views into the text that was split and lives only as long as it.
struct DocLine {
    // Byte offset of the line's first byte.
    std::uint64_t start = 0;
    // The line without its LF and without every CR or LF directly before that end.
    std::string_view text;

    friend bool operator==(const DocLine&, const DocLine&) = default;
};

struct Heading {
    // The heading text, trimmed of white space; inline markup stays as written.
    std::string text;
    // Byte range of the heading's source line (for a setext heading the text line, not its
    // underline), ending before the line's CR or LF.
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    // 1 to 6: the number of "#", or 1 for an "=" underline and 2 for a "-" underline.
    std::uint8_t level = 0;

    friend bool operator==(const Heading&, const Heading&) = default;
};

// Cuts the text behind every LF; a last piece without LF is a line only when it is not empty.
std::vector<DocLine> split_lines(std::string_view text);

// The index of the line that closes a front-matter block: the first line is "---" and one of
// lines 1 to 99 is "---" or "..." (each compared with trailing white space removed).
std::optional<std::size_t> front_matter_end(std::span<const DocLine> lines);

// The fence a line opens, given the line behind its indentation: at least three backticks with
// no backtick after them, or at least three tildes. The result is (fence character, run length).
std::optional<std::pair<char32_t, std::uint64_t>> fence_opener(std::string_view rest);

// The ATX and setext headings of a Markdown text in document order, all levels, skipping front
// matter and fenced code.
std::vector<Heading> scan_headings(std::string_view text);

struct DocStats {
    // Words: each run of word characters counts 1, each CJK character counts 1.
    std::uint64_t units = 0;
    // The number of headings scan_headings finds in the same text.
    std::uint64_t headings = 0;
    // Reading time at 300 units a minute, at least 1 when there is any unit.
    std::uint64_t minutes = 0;

    friend bool operator==(const DocStats&, const DocStats&) = default;
};

// Counts the words outside front matter and fenced code, the headings and the reading time.
DocStats document_stats(std::string_view text);

} // namespace orvane::document
