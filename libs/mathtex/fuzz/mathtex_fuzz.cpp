// libFuzzer target: arbitrary text through parse, layout (both styles) and SVG writing.
#include <mathtex/mathtex.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Static, so the font is loaded for the first input only and its cached outlines serve later
    // ones.
    static const mathtex::FontHandle font = *mathtex::load_math_font();
    const std::string_view tex(reinterpret_cast<const char*>(data), size);
    auto formula = mathtex::parse(tex);
    // Malformed TeX is an expected outcome, not a finding, so an Error simply ends the run.
    if (!formula)
        return 0;
    for (mathtex::Style style : {mathtex::Style::Display, mathtex::Style::Text}) {
        auto box = mathtex::layout(*formula, style, *font);
        if (box)
            (void)mathtex::to_svg(*box, *font);
    }
    return 0;
}
