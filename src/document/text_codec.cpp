#include "document/document.h"

#include "document/line_ends.h"
#include "document/utf8.h"

#include <cstring>

namespace orvane::document {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

const unsigned char* bytes_of(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Appends `bytes` with each maximal ill-formed subpart replaced by U+FFFD.
void append_with_replacement(std::string& out, std::string_view bytes) {
    const unsigned char* p = bytes_of(bytes);
    const unsigned char* const end = p + bytes.size();
    while (p < end) {
        const std::size_t run = utf8::valid_prefix_length(p, end);
        out.append(reinterpret_cast<const char*>(p), run);
        p += run;
        if (p == end) {
            break;
        }
        p += utf8::next(p, end).length;
        out.append(utf8::kReplacementBytes);
    }
}

} // namespace

LineEndCounts count_line_ends(std::string_view text) {
    LineEndCounts counts;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    while (p < end) {
        const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (found == nullptr) {
            break;
        }
        const char* lf = static_cast<const char*>(found);
        ++counts.lf;
        if (lf > begin && lf[-1] == '\r') {
            ++counts.crlf;
        }
        p = lf + 1;
    }
    return counts;
}

DecodedText decode_text(std::string_view bytes) {
    DecodedText decoded;
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        decoded.has_bom = true;
        bytes.remove_prefix(kByteOrderMark.size());
    }
    const std::size_t valid =
        utf8::valid_prefix_length(bytes_of(bytes), bytes_of(bytes) + bytes.size());
    if (valid == bytes.size()) {
        decoded.text.assign(bytes);
    } else {
        decoded.invalid_utf8 = true;
        // Each replaced byte grows by at most two, so this is usually the only allocation.
        decoded.text.reserve(bytes.size() + bytes.size() / 8 + 16);
        decoded.text.assign(bytes.substr(0, valid));
        append_with_replacement(decoded.text, bytes.substr(valid));
    }
    const LineEndCounts counts = count_line_ends(decoded.text);
    decoded.crlf = counts.crlf > 0 && 2 * counts.crlf >= counts.lf;
    return decoded;
}

std::string encode_text(std::string_view text, bool has_bom, bool crlf) {
    // Every line end is first read as one LF (a CR LF pair or a lone LF) and then written in the
    // chosen style; a CR that is not directly before an LF is no line end and stays.
    const LineEndCounts counts = count_line_ends(text);
    const std::uint64_t lf_length = text.size() - counts.crlf;
    const std::uint64_t body_length = crlf ? lf_length + counts.lf : lf_length;
    std::string out;
    out.reserve(body_length + (has_bom ? kByteOrderMark.size() : 0));
    if (has_bom) {
        out.append(kByteOrderMark);
    }
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    while (p < end) {
        const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (found == nullptr) {
            out.append(p, end);
            break;
        }
        const char* lf = static_cast<const char*>(found);
        const bool after_cr = lf > begin && lf[-1] == '\r';
        out.append(p, after_cr ? lf - 1 : lf);
        out.append(crlf ? "\r\n" : "\n");
        p = lf + 1;
    }
    return out;
}

} // namespace orvane::document
