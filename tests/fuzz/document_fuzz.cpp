// Feeds arbitrary bytes through the whole document model and checks what must hold for every
// input. Any broken invariant aborts, which libFuzzer reports with the input.

#include "document/document.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using namespace orvane::document;

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "document_fuzz: broken invariant: %s\n", what);
        std::abort();
    }
}

// A second decode must find nothing to replace.
bool is_valid_utf8(std::string_view text) {
    return !decode_text(text).invalid_utf8;
}

// Both sides of the line-end check below use this count, which does not care whether a CR stands
// before the LF.
std::size_t count_lf(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

void check_text(std::string_view text) {
    const std::vector<Heading> headings = scan_headings(text);
    std::uint64_t previous_start = 0;
    for (const Heading& heading : headings) {
        require(heading.start <= heading.end, "start <= end");
        require(heading.end <= text.size(), "heading inside the text");
        require(heading.level >= 1 && heading.level <= 6, "level 1..6");
        require(heading.start >= previous_start, "document order");
        require(!heading.text.empty(), "heading text not empty");
        // The checks above have to come first: substr throws when start lies past the end of the
        // text, and the subtraction would wrap around if end were below start.
        const std::string_view line = text.substr(heading.start, heading.end - heading.start);
        require(line.find('\n') == std::string_view::npos, "range within one line");
        require(line.find(heading.text) != std::string_view::npos, "text taken from its line");
        previous_start = heading.start;
    }
    const DocStats stats = document_stats(text);
    require(stats.headings == headings.size(), "stats count the scan's headings");
    // The division rounds down and any text with units gets at least one minute: 0 units give 0,
    // 299 give 1, and 600 give 2.
    require(stats.minutes == (stats.units == 0 ? 0 : std::max<std::uint64_t>(1, stats.units / 300)),
            "minutes follow units");
    require(stats.units <= text.size(), "at most one unit per byte");

    std::uint64_t next_start = 0;
    for (const DocLine& line : split_lines(text)) {
        // next_start lies one byte past the previous line's LF. In "ab\ncd" the first line has
        // start 0 and size 2, so the next may not start before 3. The test is >= because a line
        // ending can take more than one byte.
        require(line.start >= next_start, "lines in order");
        require(line.start + line.text.size() <= text.size(), "line inside the text");
        require(line.text.find('\n') == std::string_view::npos, "no LF inside a line");
        // Comparing addresses, not contents, proves that the line is a view at its stated offset
        // and not a copy.
        require(line.text.data() == text.data() + line.start, "line views into the text");
        next_start = line.start + line.text.size() + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const DecodedText decoded = decode_text(bytes);
    require(is_valid_utf8(decoded.text), "decoded text is valid UTF-8");
    if (!decoded.invalid_utf8) {
        // A UTF-8 byte-order mark is three bytes long. It is reported through has_bom and is not
        // part of the decoded text, so it is left out here.
        const std::string_view body = decoded.has_bom ? bytes.substr(3) : bytes;
        require(decoded.text == body, "well-formed input is kept unchanged");
    }
    // The worst case is a bad byte replaced by U+FFFD, which takes three bytes in UTF-8: ten bad
    // bytes may become thirty.
    require(decoded.text.size() <= 3 * size, "replacement grows at most threefold");

    check_text(decoded.text);
    check_text(bytes); // raw bytes too: the scanners must take any input

    for (const bool crlf : {false, true}) {
        const std::string encoded = encode_text(decoded.text, decoded.has_bom, crlf);
        const DecodedText again = decode_text(encoded);
        require(again.has_bom == decoded.has_bom, "byte-order mark survives");
        // Apart from the mark, decoding may not drop a byte, so the CRs written for CR LF must
        // still be in again.text.
        require(again.text.size() + (decoded.has_bom ? 3 : 0) == encoded.size(), "one mark");
        require(count_lf(again.text) == count_lf(decoded.text), "every line end is kept");
        if (crlf) {
            // Every LF now follows a CR, so a second save changes nothing.
            require(encode_text(again.text, again.has_bom, true) == encoded, "CR LF is stable");
            // A text without line ends has no style to detect, so the flag is checked only when
            // there is an LF.
            require(again.crlf || count_lf(encoded) == 0, "CR LF style is read back");
        }
    }
    return 0;
}
