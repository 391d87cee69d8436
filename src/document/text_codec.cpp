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

// Decoding works through the input in pieces of this size, so that the bytes it has just
// validated are still in the cache when they are counted and copied.
constexpr std::size_t kPieceSize = 32 * 1024;

} // namespace

DecodedText decode_text(std::string_view bytes) {
    DecodedText decoded;
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        decoded.has_bom = true;
        bytes.remove_prefix(kByteOrderMark.size());
    }
    // Replacement never touches ASCII, so every CR and LF and every CR LF pair of the input is
    // one of the text, and they are counted on the input.
    LineEndCounts counts;
    bool after_cr = false;
    std::string& text = decoded.text;
    text.reserve(bytes.size());
    const unsigned char* const begin = bytes_of(bytes);
    const unsigned char* const end = begin + bytes.size();
    const unsigned char* p = begin;
    while (p < end) {
        const unsigned char* const piece_end =
            static_cast<std::size_t>(end - p) > kPieceSize ? p + kPieceSize : end;
        const unsigned char* next = p + utf8::valid_prefix_length(p, piece_end);
        bool replaced = false;
        if (next < piece_end) {
            // Either an ill-formed subpart or a character cut by the end of the piece.
            const utf8::Step step = utf8::next(next, end);
            text.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(next - p));
            if (step.valid) {
                text.append(reinterpret_cast<const char*>(next), step.length);
            } else {
                if (!decoded.invalid_utf8) {
                    // Each replaced byte may grow by two: make room once for a sprinkling of
                    // them rather than doubling the buffer.
                    text.reserve(bytes.size() + bytes.size() / 8 + 16);
                }
                text.append(utf8::kReplacementBytes);
                replaced = true;
            }
            next += step.length;
        } else {
            text.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(next - p));
        }
        decoded.invalid_utf8 = decoded.invalid_utf8 || replaced;
        const std::string_view done(reinterpret_cast<const char*>(p),
                                    static_cast<std::size_t>(next - p));
        const LineEndCounts piece = count_line_ends(done);
        counts.lf += piece.lf;
        counts.crlf += piece.crlf + (after_cr && done.front() == '\n' ? 1 : 0);
        after_cr = done.back() == '\r';
        p = next;
    }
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
    // A text already in the chosen style is written as it is.
    if (crlf ? counts.crlf == counts.lf : counts.crlf == 0) {
        out.append(text);
        return out;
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
