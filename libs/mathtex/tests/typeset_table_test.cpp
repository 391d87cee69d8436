// Every construct users write must typeset; broken input must fail with a useful position.
#include "test_font.h"

#include "symbols.h"

#include <string>

namespace {

// One formula per construct; each must parse, lay out and give a non-empty picture.
const char* const kMustTypeset[] = {
    "E = mc^2",
    "x = \\frac{-b \\pm \\sqrt{b^2-4ac}}{2a}",
    "\\sum_{i=1}^{n} i^2 = \\frac{n(n+1)(2n+1)}{6}",
    "\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}",
    "\\alpha\\beta\\gamma\\Gamma\\Delta\\varepsilon\\vartheta\\varphi\\omega\\Omega",
    "\\infty \\partial \\nabla \\forall \\exists \\emptyset \\aleph \\hbar \\ell \\Re \\Im",
    "a \\leq b \\geq c \\neq d \\equiv e \\sim f \\approx g \\cong h \\propto i \\subseteq j",
    "a \\pm b \\mp c \\times d \\div e \\cdot f \\circ g \\oplus h \\otimes i \\cup j \\cap k",
    "\\to \\rightarrow \\leftarrow \\Rightarrow \\Leftrightarrow \\mapsto \\longrightarrow \\iff",
    "\\sum \\prod \\coprod \\int \\iint \\iiint \\oint \\bigcup \\bigcap \\bigoplus \\bigwedge",
    "x^2 x_i x_i^2 x^{a+b}_{c} {x'} f''(x) a^{b^{c}}",
    "\\frac{1}{2} \\dfrac{1}{2} \\tfrac{1}{2} \\binom{n}{k} {a \\over b} {n \\choose k}",
    "\\cfrac{1}{1+\\cfrac{1}{1+x}}",
    "\\sqrt{2} \\sqrt[3]{x} \\sqrt[n]{\\frac{a}{b}}",
    "\\left( \\frac{a}{b} \\right) \\left[ x \\right] \\left\\{ y \\middle| z \\right\\}",
    "\\left\\langle x \\right\\rangle \\left\\lfloor x \\right\\rfloor \\left\\lceil x "
    "\\right\\rceil \\left| x \\right| \\left\\| x \\right\\| \\left. x \\right/",
    "\\left\\uparrow \\frac{a}{b} \\right\\Downarrow \\left\\backslash x \\right.",
    "\\big( \\Big[ \\bigg\\{ \\Bigg| x \\Bigg| \\bigg\\} \\Big] \\big) \\bigl( \\bigr)",
    "\\hat{a} \\check{a} \\tilde{a} \\acute{a} \\grave{a} \\dot{a} \\ddot{a} \\breve{a} "
    "\\bar{a} \\vec{a} \\hat{\\imath}",
    "\\widehat{abc} \\widetilde{xyz} \\overline{AB} \\underline{cd}",
    "\\overrightarrow{AB} \\overleftarrow{AB}",
    "\\overbrace{a+b+c}^{n} \\underbrace{x+y+z}_{\\text{three}}",
    "\\overset{!}{=} \\underset{x}{\\arg\\min} \\stackrel{def}{=}",
    "a \\xrightarrow{f} b \\xleftarrow[g]{h} c",
    "\\sum\\limits_{i} \\int\\nolimits_0^1 \\int\\limits_a^b",
    "\\lim_{x \\to 0} \\sin x \\cos y \\tan z \\log n \\ln x \\exp t \\max_i \\det A",
    "\\operatorname{rank} A \\operatorname*{argmax}_x f",
    "a \\mod b \\quad a \\bmod b \\quad a \\equiv b \\pmod{n}",
    "\\mathrm{d}x \\mathit{ab} \\mathbf{v} \\mathsf{S} \\mathtt{t} \\mathcal{L} \\mathscr{H} "
    "\\mathbb{R} \\mathfrak{g} \\boldsymbol{\\alpha} \\bm{x}",
    "\\text{if } x > 0 \\textbf{bold} \\textit{it} \\textrm{rm}",
    "a\\,b\\:c\\;d\\!e\\quad f\\qquad g\\hspace{1em}h~i",
    "\\begin{matrix} 1 & 2 \\\\ 3 & 4 \\end{matrix}",
    "\\begin{bmatrix} 1 \\end{bmatrix} \\begin{Bmatrix} 1 \\end{Bmatrix}",
    "\\begin{vmatrix} a & b \\\\ c & d \\end{vmatrix} \\begin{Vmatrix} x \\end{Vmatrix}",
    "\\begin{smallmatrix} a & b \\\\ c & d \\end{smallmatrix}",
    "f(x) = \\begin{cases} x & x \\ge 0 \\\\ -x & x < 0 \\end{cases}",
    "\\begin{dcases} \\frac{1}{2} & a \\\\ b & c \\end{dcases}",
    "\\begin{aligned} a &= b + c \\\\ &= d \\end{aligned}",
    "\\begin{gathered} a = b \\\\ c = d \\end{gathered}",
    "\\begin{array}{|l|c|r|} \\hline a & b & c \\\\ \\hline \\end{array}",
    "\\begin{array}{*{3}{c}|} 1 & 2 & 3 \\end{array}",
    "\\sum_{\\begin{subarray}{c} i < n \\\\ j < m \\end{subarray}} a_{ij} "
    "\\sum_{\\substack{a\\\\b}}",
    "\\color{red} x + \\textcolor{blue}{y} + \\textcolor{#00ff00}{z}",
    "\\boxed{x} \\cancel{y} \\phantom{z} \\hphantom{w} \\vphantom{\\frac{1}{2}} x",
    "\\not= \\not\\in \\not\\subset \\not\\lhd",
    "\\displaystyle \\sum_i \\textstyle \\sum_i \\scriptstyle x",
    "\\def\\R{\\mathbb{R}} x \\in \\R",
    "\\newcommand{\\norm}[1]{\\left\\| #1 \\right\\|} \\norm{v}",
    "\\def\\pair#1#2{(#1, #2)} \\pair{a}{b}",
    "a = b \\\\[1em] c = d \\newline e",
    "A \\implies B \\iff C \\impliedby D \\quad a \\lt b \\gt c",
    "\\mathrlap{x}y \\mathllap{x}y \\mathclap{x}y \\rlap{text}",
    "\\colorbox{yellow}{note} \\Bbb{R} \\pmb{x} \\R \\N \\Z \\mathstrut",
    "\\begin{equation} x = 1 \\tag{1} \\end{equation}",
    "",
};

// Display style gets the full checks on size and content, while text style has to succeed without
// further checks. The assertion inside the loop ends the test at the first formula that fails, so
// later entries are not tried until that one works.
TEST(MathTypesetTable, EveryConstructTypesets) {
    for (const char* tex : kMustTypeset) {
        SCOPED_TRACE(tex);
        auto svg = mathtex::render(tex, mathtex::Style::Display, test_font());
        // Must be an assertion and not an expectation, because the lines below read the result.
        ASSERT_TRUE(svg.ok()) << svg.error().message << " at " << svg.error().position;
        // The empty formula at the end of the table must render without an error, but it has
        // nothing to draw, so the checks on size and outlines don't apply to it.
        if (tex[0] != '\0') {
            EXPECT_GT(svg->width, 0);
            EXPECT_GT(svg->height, 0);
            // Size alone proves little, since a phantom has an extent without drawing anything. A
            // path shows that something was really drawn.
            EXPECT_NE(svg->svg.find("<path"), std::string::npos);
        }
        // Rendered again because style affects layout, for example whether the limits of a sum go
        // above and below it or to its side.
        EXPECT_TRUE(mathtex::render(tex, mathtex::Style::Text, test_font()).ok());
    }
}

// A command in the tables whose character the font lacks would fail only when someone uses it.
TEST(MathTypesetTable, EveryNamedSymbolIsInTheFont) {
    // The names come from the tables themselves, so a new entry is covered without a change here.
    // A name that is not an accent is rendered bare, which means that it must also work as a
    // command on its own.
    for (std::string_view name : mathtex::detail::table_command_names()) {
        // The tables hold names without the backslash, so it is put back here: "alpha" becomes
        // "\alpha".
        std::string tex(1, '\\');
        tex += name;
        // An accent needs a base, and without one the render would fail for a missing argument
        // whether or not the font has the character. An accent such as \widehat is therefore tried
        // as "\widehat{xy}".
        if (mathtex::detail::find_accent(name))
            tex += "{xy}";
        auto svg = mathtex::render(tex, mathtex::Style::Display, test_font());
        // An expectation lets the loop go on, so one run lists all the names that fail. The
        // message is chosen by a condition because the error exists only when the render failed.
        EXPECT_TRUE(svg.ok()) << tex << ": " << (svg ? "" : svg.error().message);
    }
}

// One broken formula with the error it must give. The message part is a fragment, so the wording
// around it may change, but the position has to match exactly.
struct Failure {
    const char* tex;
    std::size_t position; // byte offset the error must point at
    const char* message_part;
};

// Positions point at the offending token; for a braced name, at its opening brace.
const Failure kMustFail[] = {
    {"\\frac{a}", 8, "missing argument"},
    {"x^", 2, "missing argument"},
    {"{a", 0, "missing '}'"},
    {"a}", 1, "unmatched '}'"},
    {"x^1^2", 3, "double superscript"},
    {"x_1_2", 3, "double subscript"},
    {"\\left( x", 0, "missing \\right"},
    {"x \\right)", 2, "\\right without"},
    {"\\left x \\right)", 6, "delimiter"},
    {"\\foo", 0, "unknown command \\foo"},
    {"a & b", 2, "'&'"},
    {"\\begin{foo} x \\end{foo}", 6, "unknown environment"},
    {"\\begin{matrix} a \\end{pmatrix}", 21, "ended by"},
    {"\\begin{matrix} a", 0, "missing \\end{matrix}"},
    {"\\color{nocolour} x", 6, "unknown colour"},
    {"\\hspace{3 parsecs}", 7, "unknown unit"},
    {"\\sqrt[3{x}", 5, "missing ']'"},
    {"\\begin{array}{*{x}{c}} 1 \\end{array}", 13, "bad column"},
    {"\\text{中文}", 6, "no character"},
    {"x \\limits", 2, "must follow an operator"},
    {"\\def\\f#2{x}", 6, "numbered"},
    {"\\newcommand{\\f}[1]{#2} \\f{a}", 19, "no parameter"},
    {"\\newcommand{\\g}[2]{#1#2} \\g{a}", 25, "missing argument"},
};

// Positions follow a few patterns that a parser change must keep. Input that ends too early is
// reported at its length, as in "x^" at 2, while an unclosed group or \left is reported at its
// opener, as in "{a" at 0. A second superscript is reported at its own '^', so "x^1^2" gives 3.
TEST(MathTypesetTable, BrokenInputFailsWithPosition) {
    for (const Failure& f : kMustFail) {
        SCOPED_TRACE(f.tex);
        auto svg = mathtex::render(f.tex, mathtex::Style::Display, test_font());
        // Ends the test if a broken formula is accepted, since there would be no error to read
        // below.
        ASSERT_FALSE(svg.ok());
        EXPECT_NE(svg.error().message.find(f.message_part), std::string::npos)
            << svg.error().message;
        // Macro errors show which place counts. In "\newcommand{\f}[1]{#2} \f{a}" the bad
        // parameter is reported inside the definition, at byte 19. In "\newcommand{\g}[2]{#1#2}
        // \g{a}" the definition is sound, so the missing argument is reported at the call, at byte
        // 25, and not at the end of the input.
        EXPECT_EQ(svg.error().position, f.position) << svg.error().message;
    }
}

} // namespace
