#pragma once
// The OpenType bytes of STIX Two Math, generated at build time from the fetched WOFF file.
#include <cstddef>

namespace mathtex::detail {
const unsigned char* embedded_font_data(); // nullptr when no font was embedded
std::size_t embedded_font_size();
} // namespace mathtex::detail
