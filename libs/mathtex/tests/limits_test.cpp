// Hostile input ends in an error, never a crash, a hang or unbounded output.
#include "test_font.h"

#include <string>

namespace {

// A count of zero or less gives an empty string.
std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The name labels a failure, as the input itself can be thousands of characters long. The message
// part is matched as a substring, so an empty one accepts whatever message the error carries.
struct LimitCase {
    std::string name;
    std::string tex;
    std::string message_part;
};

TEST(MathLimits, RunawayInputIsRefused) {
    // The cases reach different limits. In the exponential macro \a gives 2 letters and each
    // further name doubles that, so \j would give 1024 letters through 1023 expansions: few atoms,
    // but many expansions. The wide macro is the reverse, with 100 expansions that would yield
    // 200000 letters.
    const LimitCase cases[] = {
        {"deep braces", repeat("{", 5000) + "x" + repeat("}", 5000), "nested too deeply"},
        {"deep scripts", repeat("x^{", 500) + "x" + repeat("}", 500), "nested too deeply"},
        {"deep fractions", repeat("\\frac{1}{", 500) + "x" + repeat("}", 500), "nested too deeply"},
        {"deep \\left", repeat("\\left(", 500) + "x" + repeat("\\right)", 500),
         "nested too deeply"},
        {"recursive macro", "\\def\\a{\\a}\\a", "macro expansions"},
        {"exponential macro",
         "\\def\\a{xx}\\def\\b{\\a\\a}\\def\\c{\\b\\b}\\def\\d{\\c\\c}\\def\\e{\\d\\d}"
         "\\def\\f{\\e\\e}\\def\\g{\\f\\f}\\def\\h{\\g\\g}\\def\\i{\\h\\h}\\def\\j{\\i\\i}\\j",
         "macro expansions"},
        {"growing macro", "\\def\\a#1{\\a{#1#1}}\\a{x}", ""},
        {"wide macro", "\\def\\a{" + repeat("x", 2000) + "}" + repeat("\\a", 100),
         "macro expansion is too large"},
        {"ten arguments", "\\newcommand{\\f}[10]{x}", "argument count"},
        {"huge space", "x\\hspace{100000em}y", "too large"},
        {"too many atoms", repeat("x", 120000), "too long"},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto svg = mathtex::render(c.tex, mathtex::Style::Display, test_font());
        // The assertion must end the test when an input is accepted, because the next line reads
        // the error.
        ASSERT_FALSE(svg.ok());
        EXPECT_NE(svg.error().message.find(c.message_part), std::string::npos)
            << svg.error().message;
    }
}

// Guards against limits set too low: the sum has 4001 atoms, against the 120000 refused above.
TEST(MathLimits, LargeButReasonableInputStillTypesets) {
    // A long sum and a big matrix are fine; only the drawn output is bounded.
    auto long_sum = mathtex::render(repeat("a+", 2000) + "a", mathtex::Style::Text, test_font());
    EXPECT_TRUE(long_sum.ok());
    std::string matrix = "\\begin{matrix}";
    // Builds 30 rows of 30 cells, 900 in all. Each row is 29 times "x&" and a last "x", then a row
    // break, so the matrix also ends with a break.
    for (int r = 0; r < 30; ++r)
        matrix += repeat("x&", 29) + "x\\\\";
    matrix += "\\end{matrix}";
    EXPECT_TRUE(mathtex::render(matrix, mathtex::Style::Display, test_font()).ok());
    // Thirty nested groups must pass while 5000 are refused, so the depth limit for braces has to
    // stay between the two.
    EXPECT_TRUE(
        mathtex::render(repeat("{", 30) + "x" + repeat("}", 30), mathtex::Style::Text, test_font())
            .ok());
}

} // namespace
