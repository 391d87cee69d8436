#pragma once

// The choice of vector instructions for the byte-scanning loops. Internal to the document model.

#include <cstdint>

namespace orvane::document {

// The best the processor has, or (for tests) a given set or none. Ssse3 stands for the 128-bit
// instructions up to SSSE3, Avx2 for the 256-bit ones.
enum class VectorPath : std::uint8_t { Best, Ssse3, Avx2, None };

bool vector_path_available(VectorPath path);

// Best resolved to what this processor has; any other path unchanged.
VectorPath resolve(VectorPath path);

} // namespace orvane::document
