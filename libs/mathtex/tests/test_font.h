/*
 * Gives the tests one shared font and a one-call route from TeX text through parsing and layout to
 * a box. Failures are recorded in the calling test, which then receives an empty box.
 */
#pragma once
#include <mathtex/mathtex.h>

#include <gtest/gtest.h>

// The embedded font, loaded once for all tests.
inline const mathtex::FontContext& test_font() {
    static const mathtex::FontHandle font = [] {
        auto loaded = mathtex::load_math_font();
        if (!loaded) {
            ADD_FAILURE() << "load_math_font: " << loaded.error().message;
            return mathtex::FontHandle();
        }
        return *loaded;
    }();
    // Without a font no test can run, so the process stops rather than dereference an empty
    // handle.
    if (!font)
        std::abort();
    return *font;
}

inline mathtex::Box typeset(std::string_view tex, mathtex::Style style = mathtex::Style::Display,
                            float size = 12) {
    auto formula = mathtex::parse(tex);
    EXPECT_TRUE(formula.ok()) << tex << ": " << formula.error().message << " at "
                              << formula.error().position;
    if (!formula)
        return {};
    mathtex::LayoutOptions options;
    options.base_size = size;
    auto box = mathtex::layout(*formula, style, test_font(), options);
    EXPECT_TRUE(box.ok()) << tex << ": " << box.error().message;
    return box ? *box : mathtex::Box{};
}
