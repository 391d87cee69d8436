/*
 * Maps plain letters, digits and Greek to their styled code points by adding an offset to the
 * start of the chosen alphabet. apply_alphabet classifies the character; Latin letters go through
 * latin() and then hole(), which redirects the places Unicode left empty. Greek goes through
 * greek_index(), whose 58 slots follow the order of the block, and plain_greek() leads back from a
 * slot to the ordinary letter. A character without a form in the chosen alphabet comes back
 * unchanged.
 */
#include "alphabets.h"

#include <initializer_list>

namespace mathtex::detail {

namespace {

// Letters missing from the block live in Letterlike Symbols.
char32_t hole(char32_t mapped) {
    // Italic h shows the need: 0x1D434 + 26 + 7 is 0x1D455, which is unassigned, so the older
    // 0x210E stands in.
    switch (mapped) {
    case 0x1D455:
        return 0x210E; // italic h
    case 0x1D49D:
        return 0x212C; // script B
    case 0x1D4A0:
        return 0x2130; // script E
    case 0x1D4A1:
        return 0x2131; // script F
    case 0x1D4A3:
        return 0x210B; // script H
    case 0x1D4A4:
        return 0x2110; // script I
    case 0x1D4A7:
        return 0x2112; // script L
    case 0x1D4A8:
        return 0x2133; // script M
    case 0x1D4AD:
        return 0x211B; // script R
    case 0x1D4BA:
        return 0x212F; // script e
    case 0x1D4BC:
        return 0x210A; // script g
    case 0x1D4C4:
        return 0x2134; // script o
    case 0x1D506:
        return 0x212D; // fraktur C
    case 0x1D50B:
        return 0x210C; // fraktur H
    case 0x1D50C:
        return 0x2111; // fraktur I
    case 0x1D515:
        return 0x211C; // fraktur R
    case 0x1D51D:
        return 0x2128; // fraktur Z
    case 0x1D53A:
        return 0x2102; // double-struck C
    case 0x1D53F:
        return 0x210D; // double-struck H
    case 0x1D545:
        return 0x2115; // double-struck N
    case 0x1D547:
        return 0x2119; // double-struck P
    case 0x1D548:
        return 0x211A; // double-struck Q
    case 0x1D549:
        return 0x211D; // double-struck R
    case 0x1D551:
        return 0x2124; // double-struck Z
    default:
        return mapped;
    }
}

// Index 0..57 of a Greek letter in the block's Greek layout, or -1.
int greek_index(char32_t ch) {
    // 0x3A2 is unassigned in Unicode. Its slot, 17, belongs to the capital theta symbol 0x3F4 in
    // the styled block.
    if (ch >= 0x391 && ch <= 0x3A9 && ch != 0x3A2)
        return static_cast<int>(ch - 0x391);
    if (ch == 0x3F4)
        return 17;
    if (ch == 0x2207)
        return 25;
    // Small letters, final sigma included, take slots 26 to 50.
    if (ch >= 0x3B1 && ch <= 0x3C9)
        return static_cast<int>(ch - 0x3B1) + 26;
    switch (ch) {
    case 0x2202:
        return 51;
    case 0x3F5:
        return 52;
    case 0x3D1:
        return 53;
    case 0x3F0:
        return 54;
    case 0x3D5:
        return 55;
    case 0x3F1:
        return 56;
    case 0x3D6:
        return 57;
    default:
        break;
    }
    // Letters that are already bold, italic or bold italic are recognised too, so they can be
    // restyled. Italic alpha 0x1D6FC gives 0x1D6FC - 0x1D6E2 = 26, the slot of plain alpha.
    for (char32_t start : {0x1D6A8u, 0x1D6E2u, 0x1D71Cu})
        if (ch >= start && ch < start + 58)
            return static_cast<int>(ch - start);
    return -1;
}

// Inverse of greek_index for plain letters. The index must be within 0 to 57, and the tail has to
// keep the order of the switch there.
char32_t plain_greek(int index) {
    if (index < 25)
        return index == 17 ? 0x3F4 : 0x391 + static_cast<char32_t>(index);
    if (index == 25)
        return 0x2207;
    if (index < 51)
        return 0x3B1 + static_cast<char32_t>(index - 26);
    static constexpr char32_t tail[] = {0x2202, 0x3F5, 0x3D1, 0x3F0, 0x3D5, 0x3F1, 0x3D6};
    return tail[index - 51];
}

// Expects an ASCII letter. Each alphabet holds 26 capitals followed by 26 small letters, so 'b'
// has offset 27.
char32_t latin(char32_t ch, char32_t capital_a) {
    const char32_t offset = ch >= 'a' ? 26 + (ch - 'a') : ch - 'A';
    return hole(capital_a + offset);
}

} // namespace

char32_t apply_alphabet(char32_t ch, Alphabet alphabet) {
    const bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
    const bool digit = ch >= '0' && ch <= '9';
    const int greek = greek_index(ch);
    const bool lower_greek = greek >= 26;
    switch (alphabet) {
    case Alphabet::MathDefault:
        if (letter)
            return latin(ch, 0x1D434);
        // Capitals, nabla and the partial sign (slot 51) stay upright; small Greek becomes italic.
        // Gamma 0x393 is returned as it is, while alpha 0x3B1 becomes 0x1D6E2 + 26 = 0x1D6FC.
        if (greek >= 0)
            return lower_greek && greek != 51 ? 0x1D6E2 + static_cast<char32_t>(greek)
                                              : plain_greek(greek);
        return ch;
    case Alphabet::Roman:
        return ch;
    case Alphabet::Italic:
        if (letter)
            return latin(ch, 0x1D434);
        if (greek >= 0)
            return 0x1D6E2 + static_cast<char32_t>(greek);
        return ch;
    case Alphabet::Bold:
        if (letter)
            return latin(ch, 0x1D400);
        if (digit)
            return 0x1D7CE + (ch - '0');
        if (greek >= 0)
            return 0x1D6A8 + static_cast<char32_t>(greek);
        return ch;
    case Alphabet::BoldItalic:
        if (letter)
            return latin(ch, 0x1D468);
        // Unicode has no bold italic digits, so the bold ones are used.
        if (digit)
            return 0x1D7CE + (ch - '0');
        if (greek >= 0)
            return 0x1D71C + static_cast<char32_t>(greek);
        return ch;
    case Alphabet::SansSerif:
        if (letter)
            return latin(ch, 0x1D5A0);
        if (digit)
            return 0x1D7E2 + (ch - '0');
        return ch;
    case Alphabet::Monospace:
        if (letter)
            return latin(ch, 0x1D670);
        if (digit)
            return 0x1D7F6 + (ch - '0');
        return ch;
    case Alphabet::Script:
        return letter ? latin(ch, 0x1D49C) : ch;
    case Alphabet::DoubleStruck:
        if (letter)
            return latin(ch, 0x1D538);
        if (digit)
            return 0x1D7D8 + (ch - '0');
        return ch;
    case Alphabet::Fraktur:
        return letter ? latin(ch, 0x1D504) : ch;
    }
    return ch;
}

} // namespace mathtex::detail
