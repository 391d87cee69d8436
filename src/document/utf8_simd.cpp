#include "document/utf8.h"

// Validates UTF-8 sixteen bytes at a time with SSSE3 table lookups. Each byte is classified
// together with the byte before it by three 16-entry tables (high nibble of the previous byte,
// low nibble of the previous byte, high nibble of this byte); their AND is non-zero exactly for
// the ill-formed two-byte patterns. Continuation bytes in third and fourth position are checked
// against the leads two and three bytes back.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ORVANE_DOCUMENT_SIMD_UTF8 1
#include <immintrin.h>
#endif

namespace orvane::document::utf8 {

#if ORVANE_DOCUMENT_SIMD_UTF8
namespace {

// Error classes of a (previous byte, this byte) pair.
constexpr std::uint8_t kTooShort = 1 << 0;     // lead, then no continuation
constexpr std::uint8_t kTooLong = 1 << 1;      // ASCII, then a continuation
constexpr std::uint8_t kOverlong3 = 1 << 2;    // E0, then 80..9F
constexpr std::uint8_t kTooLarge = 1 << 3;     // F4..FF, then 90..BF
constexpr std::uint8_t kSurrogate = 1 << 4;    // ED, then A0..BF
constexpr std::uint8_t kOverlong2 = 1 << 5;    // C0 or C1, then a continuation
constexpr std::uint8_t kTooLarge1000 = 1 << 6; // F5..FF, then 80..8F
constexpr std::uint8_t kOverlong4 = 1 << 6;    // F0, then 80..8F
constexpr std::uint8_t kTwoContinuations = 1 << 7;
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoContinuations;

// Indexed by the high nibble of the previous byte.
constexpr std::uint8_t kPreviousHigh[16] = {
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTwoContinuations,
    kTwoContinuations,
    kTwoContinuations,
    kTwoContinuations,
    kTooShort | kOverlong2,
    kTooShort,
    kTooShort | kOverlong3 | kSurrogate,
    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4,
};

// Indexed by the low nibble of the previous byte.
constexpr std::uint8_t kPreviousLow[16] = {
    kCarry | kOverlong3 | kOverlong2 | kOverlong4,
    kCarry | kOverlong2,
    kCarry,
    kCarry,
    kCarry | kTooLarge,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
};

// Indexed by the high nibble of this byte.
constexpr std::uint8_t kCurrentHigh[16] = {
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge1000 | kOverlong4,
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge,
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
};

__attribute__((target("ssse3"))) __m128i load_table(const std::uint8_t (&table)[16]) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(table));
}

__attribute__((target("ssse3"))) __m128i block_errors(__m128i input, __m128i previous,
                                                      __m128i previous_high, __m128i previous_low,
                                                      __m128i current_high) {
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i previous1 = _mm_alignr_epi8(input, previous, 15);
    const __m128i high1 = _mm_and_si128(_mm_srli_epi16(previous1, 4), nibble);
    const __m128i low1 = _mm_and_si128(previous1, nibble);
    const __m128i high0 = _mm_and_si128(_mm_srli_epi16(input, 4), nibble);
    const __m128i special = _mm_and_si128(
        _mm_and_si128(_mm_shuffle_epi8(previous_high, high1), _mm_shuffle_epi8(previous_low, low1)),
        _mm_shuffle_epi8(current_high, high0));
    // Third and fourth bytes of three- and four-byte sequences must be continuations; the
    // tables mark every continuation after a continuation, and the XOR turns exactly the
    // expected ones back to no error.
    const __m128i previous2 = _mm_alignr_epi8(input, previous, 14);
    const __m128i previous3 = _mm_alignr_epi8(input, previous, 13);
    const __m128i third = _mm_subs_epu8(previous2, _mm_set1_epi8(static_cast<char>(0xE0 - 0x80)));
    const __m128i fourth = _mm_subs_epu8(previous3, _mm_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    const __m128i must_continue =
        _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(static_cast<char>(0x80)));
    return _mm_xor_si128(must_continue, special);
}

// The start of the character that may be unfinished at `at`: the last lead byte among the
// three bytes before it, else `at`.
const unsigned char* character_boundary(const unsigned char* begin, const unsigned char* at) {
    for (int back = 1; back <= 3 && back <= at - begin; ++back) {
        const unsigned char c = at[-back];
        if (c < 0x80) {
            break;
        }
        if (c >= 0xC0) {
            return at - back;
        }
    }
    return at;
}

__attribute__((target("ssse3"))) bool any_set(__m128i v) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) != 0xFFFF;
}

// Every block gets the full check, ASCII or not: mixed text alternates between the two too
// irregularly for a branch on it to pay. Errors are tested once per 64 bytes.
__attribute__((target("ssse3"))) const unsigned char* ssse3_valid_prefix(const unsigned char* p,
                                                                         const unsigned char* end) {
    const unsigned char* const begin = p;
    const __m128i previous_high = load_table(kPreviousHigh);
    const __m128i previous_low = load_table(kPreviousLow);
    const __m128i current_high = load_table(kCurrentHigh);
    // The bytes before `p` count as ASCII: `p` starts a character.
    __m128i previous = _mm_setzero_si128();
    auto errors_of = [&](__m128i input, __m128i before) {
        return block_errors(input, before, previous_high, previous_low, current_high);
    };
    while (end - p >= 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
        const __m128i errors = _mm_or_si128(_mm_or_si128(errors_of(a, previous), errors_of(b, a)),
                                            _mm_or_si128(errors_of(c, b), errors_of(d, c)));
        if (any_set(errors)) {
            // Everything before the block before this step is known good.
            return character_boundary(begin, p - begin >= 16 ? p - 16 : begin);
        }
        previous = d;
        p += 64;
    }
    while (end - p >= 16) {
        const __m128i input = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (any_set(errors_of(input, previous))) {
            return character_boundary(begin, p - begin >= 16 ? p - 16 : begin);
        }
        previous = input;
        p += 16;
    }
    // A sequence left unfinished by the last block is for the caller to check.
    return character_boundary(begin, p);
}

bool has_ssse3() {
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
}

} // namespace

const unsigned char* fast_valid_prefix(const unsigned char* p, const unsigned char* end) {
    if (end - p < 16 || !has_ssse3()) {
        return p;
    }
    return ssse3_valid_prefix(p, end);
}

#else

const unsigned char* fast_valid_prefix(const unsigned char* p, const unsigned char*) {
    return p;
}

#endif

} // namespace orvane::document::utf8
