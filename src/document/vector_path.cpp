/*
 * Tells which byte-scanning instruction sets this processor can run, and turns Best into a
 * concrete set by trying the widest first.
 */
#include "document/vector_path.h"

namespace orvane::document {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

bool vector_path_available(VectorPath path) {
    // Both probes run once, on the first call; later calls reuse the stored answers.
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    static const bool avx2 = __builtin_cpu_supports("avx2");
    switch (path) {
    case VectorPath::Best:
    case VectorPath::None:
        return true;
    case VectorPath::Ssse3:
        return ssse3;
    case VectorPath::Avx2:
        return avx2;
    }
    return false;
}

#else

bool vector_path_available(VectorPath path) {
    return path == VectorPath::Best || path == VectorPath::None;
}

#endif

VectorPath resolve(VectorPath path) {
    if (path != VectorPath::Best) {
        // A given path is not checked here, so fast_valid_prefix asks vector_path_available before
        // it runs vector code.
        return path;
    }
    return vector_path_available(VectorPath::Avx2)    ? VectorPath::Avx2
           : vector_path_available(VectorPath::Ssse3) ? VectorPath::Ssse3
                                                      : VectorPath::None;
}

} // namespace orvane::document
