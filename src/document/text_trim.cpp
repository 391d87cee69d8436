/*
 * Trims white space by moving a pointer inward from one end and returning a view into the same
 * text. ASCII bytes are tested directly, and other bytes are decoded as whole characters, forwards
 * or backwards, and looked up in the Unicode table.
 */
#include "document/text_trim.h"

#include "document/unicode_tables.h"
#include "document/utf8.h"

namespace orvane::document {
namespace {

bool is_ascii_white_space(unsigned char c) {
    // The range from tab to CR also covers LF, vertical tab and form feed.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

std::string_view trim_start(std::string_view text) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = begin + text.size();
    const unsigned char* p = begin;
    while (p < end) {
        if (*p < 0x80) {
            if (!is_ascii_white_space(*p)) {
                break;
            }
            ++p;
            continue;
        }
        const utf8::Step step = utf8::next(p, end);
        // An ill-formed byte stops the trim and stays in the result.
        if (!step.valid || !unicode::is_white_space(step.code_point)) {
            break;
        }
        p += step.length;
    }
    return text.substr(static_cast<std::size_t>(p - begin));
}

std::string_view trim_end(std::string_view text) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = begin + text.size();
    while (end > begin) {
        if (end[-1] < 0x80) {
            if (!is_ascii_white_space(end[-1])) {
                break;
            }
            --end;
            continue;
        }
        const utf8::Step step = utf8::previous(begin, end);
        if (!step.valid || !unicode::is_white_space(step.code_point)) {
            break;
        }
        // Steps back over the whole character, so the cut does not fall inside a multi-byte
        // sequence.
        end -= step.length;
    }
    return text.substr(0, static_cast<std::size_t>(end - begin));
}

} // namespace orvane::document
