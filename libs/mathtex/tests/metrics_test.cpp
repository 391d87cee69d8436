// Box metrics that catch real layout faults.
#include "test_font.h"

#include "box.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using mathtex::Style;

float total(const mathtex::Box& box) {
    return box.height() + box.depth();
}

TEST(MathMetrics, FractionIsTallerThanItsParts) {
    // The parts are set one style smaller than the fraction: text style in a display
    // fraction, script style in a text one.
    const struct {
        Style style;
        const char* part_style;
    } cases[] = {{Style::Display, "\\textstyle "}, {Style::Text, "\\scriptstyle "}};
    for (const auto& c : cases) {
        const auto num = typeset(std::string(c.part_style) + "x+1");
        const auto den = typeset(std::string(c.part_style) + "y_2");
        const auto frac = typeset("\\frac{x+1}{y_2}", c.style);
        EXPECT_GT(total(frac), total(num) + total(den));
        EXPECT_GT(frac.height(), 0);
        EXPECT_GT(frac.depth(), 0);
    }
    EXPECT_GT(total(typeset("\\frac{a}{b}", Style::Display)),
              total(typeset("\\frac{a}{b}", Style::Text)));
}

TEST(MathMetrics, DisplaySumWithLimitsIsTallerThanInline) {
    const auto display = typeset("\\sum_{i=1}^{n} i", Style::Display);
    const auto inline_sum = typeset("\\sum_{i=1}^{n} i", Style::Text);
    EXPECT_GT(total(display), total(inline_sum) * 1.3f);
    // Limits stack above and below, so the display form is narrower than side scripts.
    const auto side = typeset("\\sum\\nolimits_{i=1}^{n} i", Style::Display);
    EXPECT_LT(display.width(), side.width() + 0.01f);
    EXPECT_GT(total(display), total(side));
}

// The rightmost glyph drawn: the script of a one-letter base.
const mathtex::detail::Item& last_glyph(const mathtex::Box& box) {
    static const mathtex::detail::Item none;
    const mathtex::detail::Item* found = &none;
    if (box.data())
        for (const auto& item : box.data()->items)
            if (item.kind == mathtex::detail::ItemKind::Glyph &&
                (found == &none || item.x > found->x))
                found = &item;
    return *found;
}

TEST(MathMetrics, SuperscriptAboveSubscriptBelowBaseline) {
    const auto x = typeset("x");
    const auto sup = typeset("x^2");
    const auto sub = typeset("x_2");
    EXPECT_GT(sup.height(), x.height());
    EXPECT_GT(sub.depth(), x.depth());
    EXPECT_GT(last_glyph(sup).y, 0);
    EXPECT_LT(last_glyph(sub).y, 0);
    EXPECT_GT(last_glyph(sup).x, x.width() * 0.9f);
    // Both at once are pushed apart rather than collide.
    const auto both = typeset("x_2^2");
    EXPECT_GE(both.height(), sup.height() - 0.01f);
    EXPECT_GE(both.depth(), sub.depth() - 0.01f);
    // A script is smaller than the base.
    EXPECT_LT(last_glyph(sup).scale, 0.8f * (12.0f / 1000.0f));
}

// The x positions of a formula's glyphs, in drawing order.
std::vector<float> glyph_xs(const mathtex::Box& box) {
    std::vector<float> xs;
    for (const auto& item : box.data()->items)
        if (item.kind == mathtex::detail::ItemKind::Glyph)
            xs.push_back(item.x);
    return xs;
}

TEST(MathMetrics, IntegralScriptsFollowItsSlant) {
    // The subscript tucks in under the slanted sign, left of the superscript.
    const auto xs = glyph_xs(typeset("\\int_0^1", Style::Display));
    ASSERT_EQ(xs.size(), 3u); // superscript, subscript, sign
    EXPECT_LT(xs[1] + 1.0f, xs[0]);
}

TEST(MathMetrics, PrimesSitAtBaseSizeBeforeTheSuperscript) {
    const auto primed = typeset("f'");
    const auto plain = typeset("f");
    const auto& prime = last_glyph(primed);
    EXPECT_FLOAT_EQ(prime.y, 0); // the glyph is raised by its design, not shifted again
    EXPECT_FLOAT_EQ(prime.scale, 12.0f / 1000.0f);
    EXPECT_GT(primed.width(), plain.width());
    // A superscript after the primes still goes up, to their right.
    const auto both = typeset("f'^2");
    EXPECT_GT(last_glyph(both).y, 0);
    EXPECT_GT(last_glyph(both).x, primed.width() * 0.95f);
}

TEST(MathMetrics, SubscriptTucksUnderASlantedLetter) {
    // The font's math kerns let the subscript of V move in under its right arm.
    const float sub_x = last_glyph(typeset("V_1")).x;
    const float sup_x = last_glyph(typeset("V^1")).x;
    EXPECT_LT(sub_x, sup_x - 0.15f * 12);
}

TEST(MathMetrics, LeftParenthesisGrowsWithContent) {
    const char* contents[] = {"x", "\\frac{a}{b}", "\\frac{\\frac{a}{b}}{c}",
                              "\\begin{matrix} 1 \\\\ 2 \\\\ 3 \\\\ 4 \\\\ 5 \\end{matrix}"};
    float previous = 0;
    for (const char* content : contents) {
        SCOPED_TRACE(content);
        const auto inner = typeset(content);
        const auto fenced = typeset(std::string("\\left(") + content + "\\right)");
        EXPECT_GT(total(fenced), previous);
        EXPECT_GE(total(fenced), 0.9f * total(inner));
        previous = total(fenced);
    }
}

TEST(MathMetrics, MetricsScaleWithBaseSize) {
    for (const char* tex : {"E = mc^2", "\\frac{a}{b}", "\\sum_{i=1}^n i^2", "\\sqrt{x}",
                            "\\left( \\frac{1}{2} \\right)", "\\begin{pmatrix} a \\end{pmatrix}"}) {
        SCOPED_TRACE(tex);
        const auto at12 = typeset(tex, Style::Display, 12);
        const auto at18 = typeset(tex, Style::Display, 18);
        EXPECT_NEAR(at18.width(), at12.width() * 1.5f, 1e-3f * at18.width());
        EXPECT_NEAR(at18.height(), at12.height() * 1.5f, 1e-3f * at18.height() + 1e-4f);
        EXPECT_NEAR(at18.depth(), at12.depth() * 1.5f, 1e-3f * at18.depth() + 1e-4f);
    }
}

TEST(MathMetrics, BinaryOperatorsGetSpaceOnlyBetweenOperands) {
    const float a = typeset("a").width();
    const float binary = typeset("a-b").width() - a;
    const float unary = typeset("-b").width();
    EXPECT_GT(binary, unary + 0.3f); // two medium spaces
    // After an opening the minus is unary again.
    EXPECT_NEAR(typeset("(-b").width() - typeset("(").width(), unary, 0.01f);
    // Relations are spaced wider than binary operators.
    EXPECT_GT(typeset("a=b").width() - typeset("a").width() - typeset("=b").width(), 0);
}

TEST(MathMetrics, RadicalAndMatrixEncloseContent) {
    const auto body = typeset("\\frac{a}{b}");
    const auto root = typeset("\\sqrt{\\frac{a}{b}}");
    EXPECT_GT(root.height(), body.height());
    EXPECT_GT(root.width(), body.width());
    EXPECT_GT(total(typeset("\\begin{pmatrix} a \\\\ b \\end{pmatrix}")),
              total(typeset("\\begin{pmatrix} a \\end{pmatrix}")));
}

TEST(MathMetrics, PhantomsKeepOnlyTheirExtents) {
    const auto frac = typeset("\\frac{a}{b}");
    const auto phantom = typeset("\\phantom{\\frac{a}{b}}");
    EXPECT_FLOAT_EQ(phantom.width(), frac.width());
    EXPECT_FLOAT_EQ(phantom.height(), frac.height());
    EXPECT_TRUE(phantom.data()->items.empty());
    EXPECT_FLOAT_EQ(typeset("\\vphantom{\\frac{a}{b}}").width(), 0);
    EXPECT_FLOAT_EQ(typeset("\\hphantom{\\frac{a}{b}}").height(), 0);
}

} // namespace
