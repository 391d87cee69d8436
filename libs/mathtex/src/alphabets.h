#pragma once
// Font commands (\mathbf, \mathbb...) map letters and digits onto the Mathematical
// Alphanumeric Symbols block, which is how a Unicode math font carries its alphabets.
#include <cstdint>

namespace mathtex::detail {

enum class Alphabet : std::uint8_t {
    MathDefault, // italic Latin letters, upright capital Greek, as TeX sets a formula
    Roman,
    Italic,
    Bold,
    BoldItalic, // \boldsymbol
    SansSerif,
    Monospace,
    Script, // \mathcal and \mathscr
    DoubleStruck,
    Fraktur,
};

char32_t apply_alphabet(char32_t ch, Alphabet alphabet);

} // namespace mathtex::detail
