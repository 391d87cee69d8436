// The welcome document's formulas and a few constructs, laid out and dumped as text, compared
// with checked-in dumps. After an intended layout change, regenerate the file with
//   MATHTEX_REBASELINE=1 build/.../mathtex_tests --gtest_filter='MathLayoutDump.*'
// and read the diff.
#include "test_font.h"

#include "box.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Each formula is dumped twice, first in display style and then in text style, in the order of
// this array. Adding, removing or moving an entry therefore changes the expected text and calls
// for a new baseline.
const char* const kFormulas[] = {
    "E = mc^2",
    "x = \\frac{-b \\pm \\sqrt{b^2-4ac}}{2a}",
    "\\sum_{i=1}^{n} i^2 = \\frac{n(n+1)(2n+1)}{6}",
    "\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}",
    "\\int_0^\\infty e^{-x^2}\\,dx",
    "\\left( \\frac{a}{b} \\right)",
};

// Two decimals hide float noise that would otherwise make the text comparison fail. A tiny
// negative such as -0.001 is printed by snprintf as "-0.00", which is turned into "0.00" so that
// the sign of a near-zero value can't cause a difference.
std::string fixed(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value) + 0.0);
    return std::string(buffer) == "-0.00" ? "0.00" : buffer;
}

std::string dump(std::string_view tex, mathtex::Style style) {
    const auto box = typeset(tex, style);
    std::ostringstream out;
    out << (style == mathtex::Style::Display ? "display " : "text ") << tex << "\n";
    out << "  box " << fixed(box.width()) << " x " << fixed(box.height()) << " + "
        << fixed(box.depth()) << "\n";
    // A box may have no data, and its dump then ends after the two header lines.
    if (!box.data())
        return out.str();
    // Items are written in stored order, so a change in drawing order shows up as a difference
    // even if the picture looks the same.
    for (const auto& item : box.data()->items) {
        switch (item.kind) {
        case mathtex::detail::ItemKind::Glyph:
            // The scale is the size divided by 1000, so a glyph at base size 12 has scale 0.012
            // and is printed as size 12.00.
            out << "  glyph " << item.glyph << " at (" << fixed(item.x) << ", " << fixed(item.y)
                << ") size " << fixed(item.scale * 1000) << "\n";
            break;
        case mathtex::detail::ItemKind::Rule:
            out << "  rule at (" << fixed(item.x) << ", " << fixed(item.y) << ") " << fixed(item.w)
                << " x " << fixed(item.h) << "\n";
            break;
        case mathtex::detail::ItemKind::Stroke:
            out << "  stroke from (" << fixed(item.x) << ", " << fixed(item.y) << ") by ("
                << fixed(item.w) << ", " << fixed(item.h) << ")\n";
            break;
        }
    }
    return out.str();
}

TEST(MathLayoutDump, MatchesTheCheckedInLayout) {
    std::string actual;
    for (const char* tex : kFormulas)
        for (auto style : {mathtex::Style::Display, mathtex::Style::Text})
            actual += dump(tex, style);
    const std::string path = MATHTEX_TEST_DATA "/layout_dump.txt";
    // Setting the variable to any value, even an empty one, selects rewriting. The test then ends
    // as skipped, since comparing the text with the file just written would prove nothing.
    if (std::getenv("MATHTEX_REBASELINE")) {
        std::ofstream(path) << actual;
        GTEST_SKIP() << "wrote " << path;
    }
    std::ifstream in(path);
    // Stopping here reports the path of an absent file instead of a difference against empty text.
    ASSERT_TRUE(in.good()) << "missing " << path;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(actual, expected.str());
}

} // namespace
