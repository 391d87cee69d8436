#include "document/utf8.h"

// Validates UTF-8 sixteen (SSSE3) or thirty-two (AVX2) bytes at a time with table lookups. Each
// byte is classified together with the byte before it by three 16-entry tables (high nibble of the
// previous byte, low nibble of the previous byte, high nibble of this byte); their AND is non-zero
// exactly for the ill-formed two-byte patterns. Continuation bytes in third and fourth position are
// checked against the leads two and three bytes back.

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
    while (end - p >= 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
        const __m128i errors = _mm_or_si128(
            _mm_or_si128(block_errors(a, previous, previous_high, previous_low, current_high),
                         block_errors(b, a, previous_high, previous_low, current_high)),
            _mm_or_si128(block_errors(c, b, previous_high, previous_low, current_high),
                         block_errors(d, c, previous_high, previous_low, current_high)));
        if (any_set(errors)) {
            // Everything before the block before this step is known good.
            return character_boundary(begin, p - begin >= 16 ? p - 16 : begin);
        }
        previous = d;
        p += 64;
    }
    while (end - p >= 16) {
        const __m128i input = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (any_set(block_errors(input, previous, previous_high, previous_low, current_high))) {
            return character_boundary(begin, p - begin >= 16 ? p - 16 : begin);
        }
        previous = input;
        p += 16;
    }
    // A sequence left unfinished by the last block is for the caller to check.
    return character_boundary(begin, p);
}

__attribute__((target("avx2"))) __m256i load_table_256(const std::uint8_t (&table)[16]) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
}

// The same check on 32 bytes. The byte shifts work within 128-bit lanes, so the
// bytes before each lane are brought in from the previous block or the lane below.
__attribute__((target("avx2"))) __m256i block_errors(__m256i input, __m256i previous,
                                                     __m256i previous_high, __m256i previous_low,
                                                     __m256i current_high) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i before = _mm256_permute2x128_si256(previous, input, 0x21);
    const __m256i previous1 = _mm256_alignr_epi8(input, before, 15);
    const __m256i high1 = _mm256_and_si256(_mm256_srli_epi16(previous1, 4), nibble);
    const __m256i low1 = _mm256_and_si256(previous1, nibble);
    const __m256i high0 = _mm256_and_si256(_mm256_srli_epi16(input, 4), nibble);
    const __m256i special =
        _mm256_and_si256(_mm256_and_si256(_mm256_shuffle_epi8(previous_high, high1),
                                          _mm256_shuffle_epi8(previous_low, low1)),
                         _mm256_shuffle_epi8(current_high, high0));
    const __m256i previous2 = _mm256_alignr_epi8(input, before, 14);
    const __m256i previous3 = _mm256_alignr_epi8(input, before, 13);
    const __m256i third =
        _mm256_subs_epu8(previous2, _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
    const __m256i fourth =
        _mm256_subs_epu8(previous3, _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    const __m256i must_continue =
        _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
    return _mm256_xor_si256(must_continue, special);
}

__attribute__((target("avx2"))) bool any_set_256(__m256i v) {
    return _mm256_testz_si256(v, v) == 0;
}

__attribute__((target("avx2"))) const unsigned char* avx2_valid_prefix(const unsigned char* p,
                                                                       const unsigned char* end) {
    const unsigned char* const begin = p;
    const __m256i previous_high = load_table_256(kPreviousHigh);
    const __m256i previous_low = load_table_256(kPreviousLow);
    const __m256i current_high = load_table_256(kCurrentHigh);
    __m256i previous = _mm256_setzero_si256();
    while (end - p >= 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        if (any_set_256(_mm256_or_si256(
                block_errors(a, previous, previous_high, previous_low, current_high),
                block_errors(b, a, previous_high, previous_low, current_high)))) {
            return character_boundary(begin, p - begin >= 16 ? p - 16 : begin);
        }
        previous = b;
        p += 64;
    }
    while (end - p >= 32) {
        const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        if (any_set_256(block_errors(input, previous, previous_high, previous_low, current_high))) {
            return character_boundary(begin, p - begin >= 16 ? p - 16 : begin);
        }
        previous = input;
        p += 32;
    }
    return character_boundary(begin, p);
}

} // namespace

const unsigned char* fast_valid_prefix(const unsigned char* p, const unsigned char* end,
                                       VectorPath path) {
    path = resolve(path);
    if (end - p < 16 || !vector_path_available(path)) {
        return p;
    }
    switch (path) {
    case VectorPath::Avx2:
        return avx2_valid_prefix(p, end);
    case VectorPath::Ssse3:
        return ssse3_valid_prefix(p, end);
    default:
        return p;
    }
}

#else

const unsigned char* fast_valid_prefix(const unsigned char* p, const unsigned char*, VectorPath) {
    return p;
}

#endif

} // namespace orvane::document::utf8
