#include "utf8_text.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace mdview::utf8 {
namespace {

// Length of the well-formed sequence at text[i], or 0 when it is ill-formed.
std::size_t sequence_length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    const std::size_t rest = text.size() - i;
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return rest >= 2 && is_continuation(byte(i + 1)) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (rest < 3 || !is_continuation(byte(i + 1)) || !is_continuation(byte(i + 2))) {
            return 0;
        }
        const unsigned char second = byte(i + 1);
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F)) {
            return 0;
        }
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (rest < 4 || !is_continuation(byte(i + 1)) || !is_continuation(byte(i + 2)) ||
            !is_continuation(byte(i + 3))) {
            return 0;
        }
        const unsigned char second = byte(i + 1);
        if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
            return 0;
        }
        return 4;
    }
    return 0;
}

// Length of the maximal subpart of an ill-formed sequence at text[i] (at least 1).
std::size_t ill_formed_length(std::string_view text, std::size_t i) {
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
    while (length < expected && i + length < text.size() &&
           is_continuation(static_cast<unsigned char>(text[i + length]))) {
        ++length;
    }
    return length;
}

bool is_valid_scalar(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        // Runs of ASCII are common; check eight bytes at a time.
        while (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, sizeof word);
            if ((word & 0x8080808080808080ULL) != 0) {
                break;
            }
            i += 8;
        }
        if (i >= size) {
            break;
        }
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Three-byte sequences outside the surrogates (CJK) are the common non-ASCII case.
        if (lead >= 0xE1 && lead <= 0xEC && i + 3 <= size && is_continuation(bytes[i + 1]) &&
            is_continuation(bytes[i + 2])) {
            i += 3;
            continue;
        }
        const std::size_t length = sequence_length(text, i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MDVIEW_UTF8_SIMD 1

// Checks sixteen bytes at a time by looking up error classes from the nibbles of each byte
// and the byte before it: every ill-formed pair sets a class bit in all three tables, and
// the bytes that must continue a three- or four-byte sequence are checked apart. About a
// tenth of the scalar check's work on text with CJK; the source of a big document is
// checked once before parsing.
namespace error_class {
constexpr std::uint8_t TooShort = 1 << 0;  // a lead or ASCII byte where a continuation belongs
constexpr std::uint8_t TooLong = 1 << 1;   // a continuation after ASCII
constexpr std::uint8_t Overlong3 = 1 << 2; // E0 followed by 80..9F
constexpr std::uint8_t TooLarge = 1 << 3;  // past U+10FFFF
constexpr std::uint8_t Surrogate = 1 << 4; // ED followed by A0..BF
constexpr std::uint8_t Overlong2 = 1 << 5; // C0 or C1
constexpr std::uint8_t TooLarge1000 = 1 << 6;
constexpr std::uint8_t Overlong4 = 1 << 6; // F0 followed by 80..8F
constexpr std::uint8_t TwoConts = 1 << 7;  // a continuation after a continuation
constexpr std::uint8_t Carry = TooShort | TooLong | TwoConts;
} // namespace error_class

__attribute__((target("ssse3"))) bool is_valid_ssse3(std::string_view text) {
    using namespace error_class;
    const __m128i first_high = _mm_setr_epi8(
        TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, TwoConts, TwoConts,
        TwoConts, TwoConts, TooShort | Overlong2, TooShort, TooShort | Overlong3 | Surrogate,
        static_cast<char>(TooShort | TooLarge | TooLarge1000 | Overlong4));
    const auto large = static_cast<char>(Carry | TooLarge | TooLarge1000);
    const __m128i first_low = _mm_setr_epi8(
        static_cast<char>(Carry | Overlong3 | Overlong2 | Overlong4),
        static_cast<char>(Carry | Overlong2), static_cast<char>(Carry), static_cast<char>(Carry),
        static_cast<char>(Carry | TooLarge), large, large, large, large, large, large, large, large,
        static_cast<char>(Carry | TooLarge | TooLarge1000 | Surrogate), large, large);
    const auto cont80 =
        static_cast<char>(TooLong | Overlong2 | TwoConts | Overlong3 | TooLarge1000 | Overlong4);
    const auto cont90 = static_cast<char>(TooLong | Overlong2 | TwoConts | Overlong3 | TooLarge);
    const auto contA0 = static_cast<char>(TooLong | Overlong2 | TwoConts | Surrogate | TooLarge);
    const __m128i second_high = _mm_setr_epi8(TooShort, TooShort, TooShort, TooShort, TooShort,
                                              TooShort, TooShort, TooShort, cont80, cont90, contA0,
                                              contA0, TooShort, TooShort, TooShort, TooShort);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i high_bit = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i third_lead = _mm_set1_epi8(static_cast<char>(0xE0 - 0x80));
    const __m128i fourth_lead = _mm_set1_epi8(static_cast<char>(0xF0 - 0x80));

    __m128i previous = _mm_setzero_si128();
    __m128i errors = _mm_setzero_si128();
    const auto check = [&](__m128i input) __attribute__((target("ssse3"))) {
        const __m128i prev1 = _mm_alignr_epi8(input, previous, 15);
        const __m128i classes = _mm_and_si128(
            _mm_and_si128(
                _mm_shuffle_epi8(first_high, _mm_and_si128(_mm_srli_epi16(prev1, 4), nibble)),
                _mm_shuffle_epi8(first_low, _mm_and_si128(prev1, nibble))),
            _mm_shuffle_epi8(second_high, _mm_and_si128(_mm_srli_epi16(input, 4), nibble)));
        const __m128i prev2 = _mm_alignr_epi8(input, previous, 14);
        const __m128i prev3 = _mm_alignr_epi8(input, previous, 13);
        const __m128i must_continue = _mm_and_si128(
            _mm_or_si128(_mm_subs_epu8(prev2, third_lead), _mm_subs_epu8(prev3, fourth_lead)),
            high_bit);
        errors = _mm_or_si128(errors, _mm_xor_si128(classes, must_continue));
        previous = input;
    };

    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    for (; i + 64 <= size; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 48));
        const __m128i any = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
        // ASCII after a complete character: nothing to look up.
        if (_mm_movemask_epi8(any) == 0 && _mm_movemask_epi8(previous) == 0) {
            previous = d;
            continue;
        }
        check(a);
        check(b);
        check(c);
        check(d);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(errors, _mm_setzero_si128())) != 0xFFFF) {
            return false;
        }
    }
    for (; i + 16 <= size; i += 16) {
        check(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)));
    }
    // The tail padded with NUL bytes, and one more block of them, so that a sequence cut by
    // the end of the text shows as too short.
    alignas(16) char tail[16] = {};
    std::memcpy(tail, data + i, size - i);
    check(_mm_load_si128(reinterpret_cast<const __m128i*>(tail)));
    check(_mm_setzero_si128());
    return _mm_movemask_epi8(_mm_cmpeq_epi8(errors, _mm_setzero_si128())) == 0xFFFF;
}
#endif

} // namespace

bool is_valid(std::string_view text) {
#if defined(MDVIEW_UTF8_SIMD)
    static const bool has_ssse3 = __builtin_cpu_supports("ssse3");
    if (has_ssse3) {
        return is_valid_ssse3(text);
    }
#endif
    return is_valid_scalar(text);
}

void append_sanitized(std::string& out, std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = sequence_length(text, i);
        if (length == 0) {
            out += kReplacement;
            i += ill_formed_length(text, i);
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
}

void append_code_point(std::string& out, std::uint32_t code_point) {
    if (code_point == 0 || code_point > 0x10FFFF ||
        (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        out += kReplacement;
    } else if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

} // namespace mdview::utf8
