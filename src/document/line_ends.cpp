/*
 * Counts LFs and CR LF pairs by checking, at each LF, the byte before it. Where a vector path is
 * used, whole blocks are handled first and a byte loop finishes the tail; otherwise the loop does
 * all the work. The stages share one pointer and one set of counts, each starting where the last
 * stopped. Because they look back one byte, a pair split between two blocks or stages is still
 * counted, and counted once.
 */
#include "document/line_ends.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ORVANE_DOCUMENT_SIMD_LINE_ENDS 1
#include <immintrin.h>
#endif

namespace orvane::document {
namespace {

#if ORVANE_DOCUMENT_SIMD_LINE_ENDS
// Each block is compared with itself and with the bytes one position earlier (so `p` must not
// be the first byte); matches are tallied per byte lane, and the lanes are added up every 255
// blocks, before one can overflow.
void count_sse2(const char*& p, const char* end, LineEndCounts& counts) {
    const __m128i lf_bytes = _mm_set1_epi8('\n');
    const __m128i cr_bytes = _mm_set1_epi8('\r');
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 16) {
        __m128i lf_lanes = zero;
        __m128i pair_lanes = zero;
        for (int round = 0; round < 255 && end - p >= 16; ++round, p += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
            const __m128i lf = _mm_cmpeq_epi8(block, lf_bytes);
            // A matching byte compares to 0xFF, which is -1, so subtracting it adds 1 to its lane.
            lf_lanes = _mm_sub_epi8(lf_lanes, lf);
            pair_lanes =
                _mm_sub_epi8(pair_lanes, _mm_and_si128(lf, _mm_cmpeq_epi8(before, cr_bytes)));
        }
        // Adds up the eight lanes of each 64-bit half. A half is at most 8 * 255 = 2040, so it
        // fits in the 16 bits that are read from the upper half below.
        const __m128i lf_sums = _mm_sad_epu8(lf_lanes, zero);
        const __m128i pair_sums = _mm_sad_epu8(pair_lanes, zero);
        counts.lf += static_cast<std::uint64_t>(_mm_cvtsi128_si64(lf_sums)) +
                     static_cast<std::uint64_t>(_mm_extract_epi16(lf_sums, 4));
        counts.crlf += static_cast<std::uint64_t>(_mm_cvtsi128_si64(pair_sums)) +
                       static_cast<std::uint64_t>(_mm_extract_epi16(pair_sums, 4));
    }
}

// The target attribute permits AVX2 instructions here even when the rest of the file is built
// without them, so this may run only after the CPU has been checked.
__attribute__((target("avx2"))) std::uint64_t sum_lanes(__m256i lanes) {
    const __m256i sums = _mm256_sad_epu8(lanes, _mm256_setzero_si256());
    alignas(32) std::uint64_t parts[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(parts), sums);
    return parts[0] + parts[1] + parts[2] + parts[3];
}

// The same tally 32 bytes at a time.
__attribute__((target("avx2"))) void count_avx2(const char*& p, const char* end,
                                                LineEndCounts& counts) {
    const __m256i lf_bytes = _mm256_set1_epi8('\n');
    const __m256i cr_bytes = _mm256_set1_epi8('\r');
    while (end - p >= 32) {
        __m256i lf_lanes = _mm256_setzero_si256();
        __m256i pair_lanes = _mm256_setzero_si256();
        for (int round = 0; round < 255 && end - p >= 32; ++round, p += 32) {
            const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1));
            const __m256i lf = _mm256_cmpeq_epi8(block, lf_bytes);
            lf_lanes = _mm256_sub_epi8(lf_lanes, lf);
            pair_lanes = _mm256_sub_epi8(pair_lanes,
                                         _mm256_and_si256(lf, _mm256_cmpeq_epi8(before, cr_bytes)));
        }
        counts.lf += sum_lanes(lf_lanes);
        counts.crlf += sum_lanes(pair_lanes);
    }
}
#endif

} // namespace

LineEndCounts count_line_ends(std::string_view text, VectorPath path) {
    LineEndCounts counts;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
#if ORVANE_DOCUMENT_SIMD_LINE_ENDS
    path = resolve(path);
    // More than 16 bytes means that a full SSE2 block remains after the first byte is set aside.
    if (text.size() > 16 && path != VectorPath::None && vector_path_available(path)) {
        // The first byte has no byte before it to pair with.
        counts.lf += *p == '\n' ? 1 : 0;
        ++p;
        if (path == VectorPath::Avx2) {
            count_avx2(p, end, counts);
        }
        // Also takes what AVX2 leaves. With 60 bytes, 59 follow the first: AVX2 reads 32, SSE2
        // reads 16 and the loop below reads 11.
        count_sse2(p, end, counts);
    }
#else
    (void)path;
#endif
    for (; p < end; ++p) {
        if (*p == '\n') {
            ++counts.lf;
            // The test against `begin` keeps an LF at the very start from reading before the text.
            counts.crlf += p > begin && p[-1] == '\r' ? 1 : 0;
        }
    }
    return counts;
}

} // namespace orvane::document
