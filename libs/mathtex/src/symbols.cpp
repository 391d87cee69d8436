/*
 * Holds the tables of math commands and colours and answers lookups by name or by character.
 * Command names go through find_in, which builds a hash index for a table on its first use; an
 * unknown name gives an empty optional, so a caller can try one table after another. Character
 * lookups read the same rows from the other side: class_of_char uses the code points of kSymbols
 * and is_delimiter_char those of kDelimiters, so editing a row can change how a typed character
 * behaves. Command names are stored without the backslash and are case-sensitive, while colour
 * names are lowered before the search.
 */
#include "symbols.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace mathtex::detail {

namespace {

// These short names keep the table rows narrow. They are visible in the rest of the file, so a
// local variable with the same letter would hide one.
constexpr AtomClass O = AtomClass::Ord, B = AtomClass::Bin, R = AtomClass::Rel, L = AtomClass::Open,
                    C = AtomClass::Close, P = AtomClass::Punct;

// One command that stands for a single character. The order of rows matters as well as their
// content: when several rows share a code point, class_of_char takes the class from the first of
// them.
struct SymbolEntry {
    std::string_view name;
    // This is the code point to draw, which need not be the plain letter: \alpha is the math
    // italic 0x1D6FC and not the Greek letter 0x3B1.
    char32_t ch;
    // In TeX the class decides the spacing around the symbol. It belongs to the name, not to the
    // character: 0x7C is Ord as \vert, Open as \lvert and Close as \rvert.
    AtomClass atom;
};

// Lower-case Greek is drawn in math italic; upper-case Greek stays upright, as in TeX.
constexpr SymbolEntry kSymbols[] = {
    // Greek
    {"alpha", 0x1D6FC, O},
    {"beta", 0x1D6FD, O},
    {"gamma", 0x1D6FE, O},
    {"delta", 0x1D6FF, O},
    {"epsilon", 0x1D716, O},
    {"varepsilon", 0x1D700, O},
    {"zeta", 0x1D701, O},
    {"eta", 0x1D702, O},
    {"theta", 0x1D703, O},
    {"vartheta", 0x1D717, O},
    {"iota", 0x1D704, O},
    {"kappa", 0x1D705, O},
    {"varkappa", 0x1D718, O},
    {"lambda", 0x1D706, O},
    {"mu", 0x1D707, O},
    {"nu", 0x1D708, O},
    {"xi", 0x1D709, O},
    {"omicron", 0x1D70A, O},
    {"pi", 0x1D70B, O},
    {"varpi", 0x1D71B, O},
    {"rho", 0x1D70C, O},
    {"varrho", 0x1D71A, O},
    {"sigma", 0x1D70E, O},
    {"varsigma", 0x1D70D, O},
    {"tau", 0x1D70F, O},
    {"upsilon", 0x1D710, O},
    {"phi", 0x1D719, O},
    {"varphi", 0x1D711, O},
    {"chi", 0x1D712, O},
    {"psi", 0x1D713, O},
    {"omega", 0x1D714, O},
    {"digamma", 0x3DD, O},
    {"Gamma", 0x393, O},
    {"Delta", 0x394, O},
    {"Theta", 0x398, O},
    {"Lambda", 0x39B, O},
    {"Xi", 0x39E, O},
    {"Pi", 0x3A0, O},
    {"Sigma", 0x3A3, O},
    {"Upsilon", 0x3A5, O},
    {"Phi", 0x3A6, O},
    {"Psi", 0x3A8, O},
    {"Omega", 0x3A9, O},
    {"varGamma", 0x1D6E4, O},
    {"varDelta", 0x1D6E5, O},
    {"varTheta", 0x1D6E9, O},
    {"varLambda", 0x1D6EC, O},
    {"varXi", 0x1D6EF, O},
    {"varPi", 0x1D6F1, O},
    {"varSigma", 0x1D6F4, O},
    {"varUpsilon", 0x1D6F6, O},
    {"varPhi", 0x1D6F7, O},
    {"varPsi", 0x1D6F9, O},
    {"varOmega", 0x1D6FA, O},
    // Letter-like and miscellaneous ordinary symbols
    {"infty", 0x221E, O},
    {"partial", 0x1D715, O},
    {"nabla", 0x2207, O},
    {"forall", 0x2200, O},
    {"exists", 0x2203, O},
    {"nexists", 0x2204, O},
    {"neg", 0xAC, O},
    {"lnot", 0xAC, O},
    {"emptyset", 0x2205, O},
    {"varnothing", 0x2300, O},
    {"aleph", 0x2135, O},
    {"beth", 0x2136, O},
    {"gimel", 0x2137, O},
    {"daleth", 0x2138, O},
    {"hbar", 0x210F, O},
    {"hslash", 0x210F, O},
    {"ell", 0x2113, O},
    {"wp", 0x2118, O},
    {"Re", 0x211C, O},
    {"Im", 0x2111, O},
    {"imath", 0x1D6A4, O},
    {"jmath", 0x1D6A5, O},
    {"prime", 0x2032, O},
    {"backprime", 0x2035, O},
    {"angle", 0x2220, O},
    {"measuredangle", 0x2221, O},
    {"sphericalangle", 0x2222, O},
    {"triangle", 0x25B3, O},
    {"vartriangle", 0x25B3, O},
    {"triangledown", 0x25BD, O},
    {"square", 0x25A1, O},
    {"Box", 0x25A1, O},
    {"blacksquare", 0x25A0, O},
    {"Diamond", 0x25C7, O},
    {"lozenge", 0x25CA, O},
    {"blacklozenge", 0x29EB, O},
    {"blacktriangle", 0x25B2, O},
    {"blacktriangledown", 0x25BC, O},
    {"bigstar", 0x2605, O},
    {"clubsuit", 0x2663, O},
    {"diamondsuit", 0x2662, O},
    {"heartsuit", 0x2661, O},
    {"spadesuit", 0x2660, O},
    {"flat", 0x266D, O},
    {"natural", 0x266E, O},
    {"sharp", 0x266F, O},
    {"top", 0x22A4, O},
    {"bot", 0x22A5, O},
    {"backslash", 0x5C, O},
    {"vert", 0x7C, O},
    {"Vert", 0x2016, O},
    {"|", 0x2016, O},
    {"surd", 0x221A, O},
    {"degree", 0xB0, O},
    {"checkmark", 0x2713, O},
    {"ldots", 0x2026, P},
    {"dots", 0x2026, P},
    {"dotsc", 0x2026, P},
    {"dotso", 0x2026, P},
    {"cdots", 0x22EF, O},
    {"dotsb", 0x22EF, O},
    {"dotsm", 0x22EF, O},
    {"dotsi", 0x22EF, O},
    {"cdotp", 0x22C5, P},
    {"ldotp", 0x2E, P},
    {"vdots", 0x22EE, O},
    {"ddots", 0x22F1, O},
    {"iddots", 0x22F0, O},
    {"mho", 0x2127, O},
    {"complement", 0x2201, O},
    {"Finv", 0x2132, O},
    {"Game", 0x2141, O},
    {"eth", 0xF0, O},
    {"circledR", 0xAE, O},
    {"circledS", 0x24C8, O},
    {"yen", 0xA5, O},
    {"pounds", 0xA3, O},
    {"mathsterling", 0xA3, O},
    {"S", 0xA7, O},
    {"P", 0xB6, O},
    {"dag", 0x2020, O},
    {"ddag", 0x2021, O},
    {"diagup", 0x2571, O},
    {"diagdown", 0x2572, O},
    {"#", 0x23, O},
    {"$", 0x24, O},
    {"%", 0x25, O},
    {"&", 0x26, O},
    {"_", 0x5F, O},
    {"maltese", 0x2720, O},
    {"Bbbk", 0x1D55C, O},
    {"hash", 0x23, O},
    {"minuso", 0x29B5, O},
    {"copyright", 0xA9, O},
    // Delimiters as ordinary symbols
    {"{", 0x7B, L},
    {"}", 0x7D, C},
    {"lbrace", 0x7B, L},
    {"rbrace", 0x7D, C},
    {"lbrack", 0x5B, L},
    {"rbrack", 0x5D, C},
    {"langle", 0x27E8, L},
    {"rangle", 0x27E9, C},
    {"lceil", 0x2308, L},
    {"rceil", 0x2309, C},
    {"lfloor", 0x230A, L},
    {"rfloor", 0x230B, C},
    {"lvert", 0x7C, L},
    {"rvert", 0x7C, C},
    {"lVert", 0x2016, L},
    {"rVert", 0x2016, C},
    {"lgroup", 0x27EE, L},
    {"rgroup", 0x27EF, C},
    {"lmoustache", 0x23B0, L},
    {"rmoustache", 0x23B1, C},
    {"ulcorner", 0x231C, L},
    {"urcorner", 0x231D, C},
    {"llcorner", 0x231E, L},
    {"lrcorner", 0x231F, C},
    {"llbracket", 0x27E6, L},
    {"rrbracket", 0x27E7, C},
    // Binary operators
    {"pm", 0xB1, B},
    {"mp", 0x2213, B},
    {"times", 0xD7, B},
    {"div", 0xF7, B},
    {"cdot", 0x22C5, B},
    {"ast", 0x2217, B},
    {"star", 0x22C6, B},
    {"circ", 0x2218, B},
    {"bullet", 0x2219, B},
    {"oplus", 0x2295, B},
    {"ominus", 0x2296, B},
    {"otimes", 0x2297, B},
    {"oslash", 0x2298, B},
    {"odot", 0x2299, B},
    {"cap", 0x2229, B},
    {"cup", 0x222A, B},
    {"sqcap", 0x2293, B},
    {"sqcup", 0x2294, B},
    {"vee", 0x2228, B},
    {"wedge", 0x2227, B},
    {"lor", 0x2228, B},
    {"land", 0x2227, B},
    {"setminus", 0x2216, B},
    {"smallsetminus", 0x2216, B},
    {"wr", 0x2240, B},
    {"diamond", 0x22C4, B},
    {"bigtriangleup", 0x25B3, B},
    {"bigtriangledown", 0x25BD, B},
    {"triangleleft", 0x25C3, B},
    {"triangleright", 0x25B9, B},
    {"dagger", 0x2020, B},
    {"ddagger", 0x2021, B},
    {"amalg", 0x2A3F, B},
    {"uplus", 0x228E, B},
    {"boxplus", 0x229E, B},
    {"boxminus", 0x229F, B},
    {"boxtimes", 0x22A0, B},
    {"boxdot", 0x22A1, B},
    {"ltimes", 0x22C9, B},
    {"rtimes", 0x22CA, B},
    {"leftthreetimes", 0x22CB, B},
    {"rightthreetimes", 0x22CC, B},
    {"curlyvee", 0x22CE, B},
    {"curlywedge", 0x22CF, B},
    {"dotplus", 0x2214, B},
    {"divideontimes", 0x22C7, B},
    {"intercal", 0x22BA, B},
    {"barwedge", 0x22BC, B},
    {"veebar", 0x22BB, B},
    {"circledast", 0x229B, B},
    {"circledcirc", 0x229A, B},
    {"circleddash", 0x229D, B},
    {"centerdot", 0x22C5, B},
    {"lhd", 0x22B2, B},
    {"rhd", 0x22B3, B},
    {"unlhd", 0x22B4, B},
    {"unrhd", 0x22B5, B},
    {"bigcirc", 0x25EF, B},
    {"doublebarwedge", 0x2A5E, B},
    {"Cap", 0x22D2, B},
    {"Cup", 0x22D3, B},
    {"doublecap", 0x22D2, B},
    {"doublecup", 0x22D3, B},
    // Relations
    {"leq", 0x2264, R},
    {"le", 0x2264, R},
    {"geq", 0x2265, R},
    {"ge", 0x2265, R},
    {"neq", 0x2260, R},
    {"ne", 0x2260, R},
    {"equiv", 0x2261, R},
    {"sim", 0x223C, R},
    {"simeq", 0x2243, R},
    {"approx", 0x2248, R},
    {"cong", 0x2245, R},
    {"propto", 0x221D, R},
    {"varpropto", 0x221D, R},
    {"in", 0x2208, R},
    {"ni", 0x220B, R},
    {"owns", 0x220B, R},
    {"notin", 0x2209, R},
    {"subset", 0x2282, R},
    {"supset", 0x2283, R},
    {"subseteq", 0x2286, R},
    {"supseteq", 0x2287, R},
    {"subsetneq", 0x228A, R},
    {"supsetneq", 0x228B, R},
    {"nsubseteq", 0x2288, R},
    {"nsupseteq", 0x2289, R},
    {"sqsubset", 0x228F, R},
    {"sqsupset", 0x2290, R},
    {"sqsubseteq", 0x2291, R},
    {"sqsupseteq", 0x2292, R},
    {"prec", 0x227A, R},
    {"succ", 0x227B, R},
    {"preceq", 0x2AAF, R},
    {"succeq", 0x2AB0, R},
    {"ll", 0x226A, R},
    {"gg", 0x226B, R},
    {"lll", 0x22D8, R},
    {"ggg", 0x22D9, R},
    {"mid", 0x2223, R},
    {"nmid", 0x2224, R},
    {"parallel", 0x2225, R},
    {"nparallel", 0x2226, R},
    {"perp", 0x27C2, R},
    {"models", 0x22A7, R},
    {"vdash", 0x22A2, R},
    {"dashv", 0x22A3, R},
    {"vDash", 0x22A8, R},
    {"Vdash", 0x22A9, R},
    {"asymp", 0x224D, R},
    {"doteq", 0x2250, R},
    {"bowtie", 0x22C8, R},
    {"Join", 0x22C8, R},
    {"smile", 0x2323, R},
    {"frown", 0x2322, R},
    {"lesssim", 0x2272, R},
    {"gtrsim", 0x2273, R},
    {"leqslant", 0x2A7D, R},
    {"geqslant", 0x2A7E, R},
    {"leqq", 0x2266, R},
    {"geqq", 0x2267, R},
    {"lneq", 0x2A87, R},
    {"gneq", 0x2A88, R},
    {"triangleq", 0x225C, R},
    {"coloneqq", 0x2254, R},
    {"eqqcolon", 0x2255, R},
    {"approxeq", 0x224A, R},
    {"lessgtr", 0x2276, R},
    {"gtrless", 0x2277, R},
    {"nless", 0x226E, R},
    {"ngtr", 0x226F, R},
    {"nleq", 0x2270, R},
    {"ngeq", 0x2271, R},
    {"ncong", 0x2247, R},
    {"nsim", 0x2241, R},
    {"nequiv", 0x2262, R},
    {"trianglelefteq", 0x22B4, R},
    {"trianglerighteq", 0x22B5, R},
    {"vartriangleleft", 0x22B2, R},
    {"vartriangleright", 0x22B3, R},
    {"sqsubsetneq", 0x22E4, R},
    {"between", 0x226C, R},
    {"pitchfork", 0x22D4, R},
    {"backsim", 0x223D, R},
    {"therefore", 0x2234, R},
    {"because", 0x2235, R},
    {"thicksim", 0x223C, R},
    {"thickapprox", 0x2248, R},
    {"circeq", 0x2257, R},
    {"bumpeq", 0x224F, R},
    {"Bumpeq", 0x224E, R},
    {"eqcirc", 0x2256, R},
    {"risingdotseq", 0x2253, R},
    {"fallingdotseq", 0x2252, R},
    {"Doteq", 0x2251, R},
    {"doteqdot", 0x2251, R},
    {"precsim", 0x227E, R},
    {"succsim", 0x227F, R},
    {"Subset", 0x22D0, R},
    {"Supset", 0x22D1, R},
    {"nprec", 0x2280, R},
    {"nsucc", 0x2281, R},
    {"nvdash", 0x22AC, R},
    {"nvDash", 0x22AD, R},
    {"colon", 0x3A, P},
    {"vcentcolon", 0x2236, R},
    {"ratio", 0x2236, R},
    // Arrows
    {"to", 0x2192, R},
    {"rightarrow", 0x2192, R},
    {"leftarrow", 0x2190, R},
    {"gets", 0x2190, R},
    {"leftrightarrow", 0x2194, R},
    {"Rightarrow", 0x21D2, R},
    {"Leftarrow", 0x21D0, R},
    {"Leftrightarrow", 0x21D4, R},
    {"mapsto", 0x21A6, R},
    {"longmapsto", 0x27FC, R},
    {"longrightarrow", 0x27F6, R},
    {"longleftarrow", 0x27F5, R},
    {"Longrightarrow", 0x27F9, R},
    {"Longleftarrow", 0x27F8, R},
    {"longleftrightarrow", 0x27F7, R},
    {"Longleftrightarrow", 0x27FA, R},
    {"uparrow", 0x2191, R},
    {"downarrow", 0x2193, R},
    {"updownarrow", 0x2195, R},
    {"Uparrow", 0x21D1, R},
    {"Downarrow", 0x21D3, R},
    {"Updownarrow", 0x21D5, R},
    {"nearrow", 0x2197, R},
    {"searrow", 0x2198, R},
    {"swarrow", 0x2199, R},
    {"nwarrow", 0x2196, R},
    {"hookrightarrow", 0x21AA, R},
    {"hookleftarrow", 0x21A9, R},
    {"rightharpoonup", 0x21C0, R},
    {"rightharpoondown", 0x21C1, R},
    {"leftharpoonup", 0x21BC, R},
    {"leftharpoondown", 0x21BD, R},
    {"rightleftharpoons", 0x21CC, R},
    {"leftrightharpoons", 0x21CB, R},
    {"upharpoonleft", 0x21BF, R},
    {"upharpoonright", 0x21BE, R},
    {"downharpoonleft", 0x21C3, R},
    {"downharpoonright", 0x21C2, R},
    {"leadsto", 0x21DD, R},
    {"rightsquigarrow", 0x21DD, R},
    {"twoheadrightarrow", 0x21A0, R},
    {"twoheadleftarrow", 0x219E, R},
    {"rightrightarrows", 0x21C9, R},
    {"leftleftarrows", 0x21C7, R},
    {"rightleftarrows", 0x21C4, R},
    {"leftrightarrows", 0x21C6, R},
    {"upuparrows", 0x21C8, R},
    {"downdownarrows", 0x21CA, R},
    {"curvearrowright", 0x21B7, R},
    {"curvearrowleft", 0x21B6, R},
    {"circlearrowright", 0x21BB, R},
    {"circlearrowleft", 0x21BA, R},
    {"looparrowright", 0x21AC, R},
    {"looparrowleft", 0x21AB, R},
    {"Rrightarrow", 0x21DB, R},
    {"Lleftarrow", 0x21DA, R},
    {"Lsh", 0x21B0, R},
    {"Rsh", 0x21B1, R},
    {"nrightarrow", 0x219B, R},
    {"nleftarrow", 0x219A, R},
    {"nRightarrow", 0x21CF, R},
    {"nLeftarrow", 0x21CD, R},
    {"nleftrightarrow", 0x21AE, R},
    {"nLeftrightarrow", 0x21CE, R},
    {"restriction", 0x21BE, R},
    {"multimap", 0x22B8, R},
    {"leftrightsquigarrow", 0x21AD, R},
    {"dashrightarrow", 0x21E2, R},
    {"dashleftarrow", 0x21E0, R},
    {"mapsfrom", 0x21A4, R},
    // Common shorthands
    {"R", 0x211D, O},
    {"Reals", 0x211D, O},
    {"reals", 0x211D, O},
    {"N", 0x2115, O},
    {"natnums", 0x2115, O},
    {"Z", 0x2124, O},
    {"C", 0x2102, O},
    {"Complex", 0x2102, O},
    {"cnums", 0x2102, O},
    {"Q", 0x211A, O},
    {"empty", 0x2205, O},
    {"infin", 0x221E, O},
    {"exist", 0x2203, O},
    {"isin", 0x2208, R},
    {"And", 0x26, O},
    {"lt", '<', R},
    {"gt", '>', R},
};

// An operator drawn as one large character. It has no atom class column, so such a name must not
// be moved to kSymbols without choosing one.
struct BigOpEntry {
    std::string_view name;
    char32_t ch;
    // True puts the scripts above and below by default, as for \sum, and false puts them beside
    // the operator, as for \int. \intop and \int have the same character and differ just in this
    // field.
    bool limits;
};
constexpr BigOpEntry kBigOps[] = {
    {"sum", 0x2211, true},
    {"prod", 0x220F, true},
    {"coprod", 0x2210, true},
    {"bigcup", 0x22C3, true},
    {"bigcap", 0x22C2, true},
    {"bigvee", 0x22C1, true},
    {"bigwedge", 0x22C0, true},
    {"bigoplus", 0x2A01, true},
    {"bigotimes", 0x2A02, true},
    {"bigodot", 0x2A00, true},
    {"biguplus", 0x2A04, true},
    {"bigsqcup", 0x2A06, true},
    {"bigsqcap", 0x2A05, true},
    {"int", 0x222B, false},
    {"iint", 0x222C, false},
    {"iiint", 0x222D, false},
    {"iiiint", 0x2A0C, false},
    {"oint", 0x222E, false},
    {"oiint", 0x222F, false},
    {"oiiint", 0x2230, false},
    {"intop", 0x222B, true},
    {"smallint", 0x222B, false},
    {"varointclockwise", 0x2232, false},
    {"ointctrclockwise", 0x2233, false},
};

// An operator written as a word, such as \sin.
struct NamedOpEntry {
    std::string_view name;
    // The printed word is kept apart from the command name because the two can differ: \limsup
    // prints "lim sup" and \argmax prints "arg max", with a space that a command name cannot
    // contain.
    std::string_view text;
    // This has the same meaning as in BigOpEntry: \lim and \max take their scripts below and
    // above, \log and \sin beside.
    bool limits;
};
constexpr NamedOpEntry kNamedOps[] = {
    {"arcsin", "arcsin", false}, {"arccos", "arccos", false}, {"arctan", "arctan", false},
    {"arctg", "arctg", false},   {"arcctg", "arcctg", false}, {"arg", "arg", false},
    {"cos", "cos", false},       {"cosh", "cosh", false},     {"cot", "cot", false},
    {"coth", "coth", false},     {"csc", "csc", false},       {"deg", "deg", false},
    {"dim", "dim", false},       {"exp", "exp", false},       {"hom", "hom", false},
    {"ker", "ker", false},       {"lg", "lg", false},         {"ln", "ln", false},
    {"log", "log", false},       {"sec", "sec", false},       {"sin", "sin", false},
    {"sinh", "sinh", false},     {"tan", "tan", false},       {"tanh", "tanh", false},
    {"sh", "sh", false},         {"ch", "ch", false},         {"th", "th", false},
    {"tg", "tg", false},         {"ctg", "ctg", false},       {"cth", "cth", false},
    {"cosec", "cosec", false},   {"det", "det", true},        {"gcd", "gcd", true},
    {"inf", "inf", true},        {"lim", "lim", true},        {"liminf", "lim inf", true},
    {"limsup", "lim sup", true}, {"max", "max", true},        {"min", "min", true},
    {"Pr", "Pr", true},          {"sup", "sup", true},        {"argmax", "arg max", true},
    {"argmin", "arg min", true}, {"injlim", "inj lim", true}, {"projlim", "proj lim", true},
};

// A name that can stand where a delimiter is expected. There is no class here, so \lvert, \rvert
// and \vert are the same delimiter and the side has to come from where it is used.
struct DelimEntry {
    std::string_view name;
    char32_t ch;
};
// Nearly all of these names also have a row in kSymbols with the same code point, so a changed
// character has to be changed in both tables. A new row also makes its raw character pass
// is_delimiter_char.
constexpr DelimEntry kDelimiters[] = {
    {"{", 0x7B},
    {"}", 0x7D},
    {"lbrace", 0x7B},
    {"rbrace", 0x7D},
    {"lbrack", 0x5B},
    {"rbrack", 0x5D},
    {"langle", 0x27E8},
    {"rangle", 0x27E9},
    {"lceil", 0x2308},
    {"rceil", 0x2309},
    {"lfloor", 0x230A},
    {"rfloor", 0x230B},
    {"lvert", 0x7C},
    {"rvert", 0x7C},
    {"vert", 0x7C},
    {"|", 0x2016},
    {"Vert", 0x2016},
    {"lVert", 0x2016},
    {"rVert", 0x2016},
    {"backslash", 0x5C},
    {"uparrow", 0x2191},
    {"downarrow", 0x2193},
    {"updownarrow", 0x2195},
    {"Uparrow", 0x21D1},
    {"Downarrow", 0x21D3},
    {"Updownarrow", 0x21D5},
    {"lgroup", 0x27EE},
    {"rgroup", 0x27EF},
    {"lmoustache", 0x23B0},
    {"rmoustache", 0x23B1},
    {"ulcorner", 0x231C},
    {"urcorner", 0x231D},
    {"llcorner", 0x231E},
    {"lrcorner", 0x231F},
    {"llbracket", 0x27E6},
    {"rrbracket", 0x27E7},
    {"mid", 0x2223},
    {"vvert", 0x2980},
};

// An accent command with the data that is handed out unchanged by find_accent.
struct AccentEntry {
    std::string_view name;
    // The rows fill this by position, and three of its values are bools, so reordering the fields
    // of AccentInfo would still compile and silently change the meaning of the table.
    AccentInfo info;
};
// The flags build on each other. The plain accents have none; the first is set from widehat on;
// the second is added for arrows, harpoons, groups, parentheses and the line segment; the third is
// added for the names that begin with "under". \hat and \widehat share the character 0x302 and
// differ in the first flag alone.
constexpr AccentEntry kAccents[] = {
    {"hat", {0x302, false, false, false}},
    {"check", {0x30C, false, false, false}},
    {"tilde", {0x303, false, false, false}},
    {"acute", {0x301, false, false, false}},
    {"grave", {0x300, false, false, false}},
    {"dot", {0x307, false, false, false}},
    {"ddot", {0x308, false, false, false}},
    {"dddot", {0x20DB, false, false, false}},
    {"ddddot", {0x20DC, false, false, false}},
    {"breve", {0x306, false, false, false}},
    {"bar", {0x304, false, false, false}},
    {"vec", {0x20D7, false, false, false}},
    {"mathring", {0x30A, false, false, false}},
    {"widehat", {0x302, true, false, false}},
    {"widetilde", {0x303, true, false, false}},
    {"widecheck", {0x30C, true, false, false}},
    {"overrightarrow", {0x2192, true, true, false}},
    {"overleftarrow", {0x2190, true, true, false}},
    {"overleftrightarrow", {0x2194, true, true, false}},
    {"underrightarrow", {0x2192, true, true, true}},
    {"underleftarrow", {0x2190, true, true, true}},
    {"underleftrightarrow", {0x2194, true, true, true}},
    {"overgroup", {0x23E0, true, true, false}},
    {"undergroup", {0x23E1, true, true, true}},
    {"overparen", {0x23DC, true, true, false}},
    {"underparen", {0x23DD, true, true, true}},
    {"overlinesegment", {0x20E9, true, true, false}},
    {"Overrightarrow", {0x21D2, true, true, false}},
    {"overleftharpoon", {0x21BC, true, true, false}},
    {"overrightharpoon", {0x21C0, true, true, false}},
};

// Returns a pointer to the matching row, or null. The static index belongs to the template
// instance, which is chosen by row type and table length and not by the table passed in. Two
// tables with the same row type and the same length would therefore share the index of whichever
// was searched first. Here every table has its own row type, and a new table needs one too. The
// language makes the first-use initialisation happen once even with several threads.
template <typename Entry, std::size_t N>
const Entry* find_in(const Entry (&table)[N], std::string_view name) {
    // The tables are short enough to build one hash index each on first use.
    static const std::unordered_map<std::string_view, const Entry*> index = [&] {
        std::unordered_map<std::string_view, const Entry*> map;
        // The loop variable has to be a reference, since the address of the row is stored. With a
        // copy the map would be full of dangling pointers. emplace leaves an existing key alone,
        // so the first row wins if a name is repeated.
        for (const Entry& entry : table)
            map.emplace(entry.name, &entry);
        return map;
    }();
    auto it = index.find(name);
    // The row lives in a constant table with static storage, so the pointer stays valid for the
    // whole run of the program.
    return it == index.end() ? nullptr : it->second;
}

} // namespace

// Case matters: "delta" gives 0x1D6FF and "Delta" gives 0x394, both with the class Ord.
std::optional<Symbol> find_symbol(std::string_view name) {
    if (const auto* entry = find_in(kSymbols, name))
        return Symbol{entry->ch, entry->atom};
    return std::nullopt;
}

// For "sum" this gives 0x2211 with limits on. A name from another table, such as "lim", gives
// nothing here.
std::optional<BigOperator> find_big_operator(std::string_view name) {
    if (const auto* entry = find_in(kBigOps, name))
        return BigOperator{entry->ch, entry->limits};
    return std::nullopt;
}

// The text to print comes from the second column: "liminf" gives "lim inf" with limits on.
std::optional<NamedOperator> find_named_operator(std::string_view name) {
    if (const auto* entry = find_in(kNamedOps, name))
        return NamedOperator{entry->text, entry->limits};
    return std::nullopt;
}

// Takes a command name, not a typed character; a plain parenthesis is a matter for
// is_delimiter_char. "langle" gives 0x27E8, and "|" gives the double bar 0x2016, unlike the typed
// character, which is a single bar.
std::optional<char32_t> find_delimiter_name(std::string_view name) {
    if (const auto* entry = find_in(kDelimiters, name))
        return entry->ch;
    return std::nullopt;
}

// Tells whether a character can be used as a delimiter directly. The common ASCII ones are
// answered by the switch, and the rest by comparing code points in kDelimiters, so a typed 0x27E8
// is accepted just as \langle is.
bool is_delimiter_char(char32_t ch) {
    switch (ch) {
    case '(':
    case ')':
    case '[':
    case ']':
    case '|':
    case '/':
    case '<':
    case '>':
    // In TeX a dot stands for an empty delimiter, as in \left. with a visible partner on the
    // right.
    case '.':
        return true;
    default:
        // find_in cannot help here because its index is by name, so the rows are scanned. The
        // table is short enough for that.
        for (const auto& entry : kDelimiters)
            if (entry.ch == ch)
                return true;
        return false;
    }
}

// "vec" gives the character 0x20D7 with no flags set, while "overrightarrow" gives 0x2192 with the
// first two set.
std::optional<AccentInfo> find_accent(std::string_view name) {
    if (const auto* entry = find_in(kAccents, name))
        return entry->info;
    return std::nullopt;
}

// Lists names without the backslash, table by table in row order: symbols, large operators, named
// operators, accents. The list is neither sorted nor checked for repeats, and it includes
// one-character names such as "|" and "{". The views point to string literals, so they stay valid
// after the call.
std::vector<std::string_view> table_command_names() {
    std::vector<std::string_view> names;
    for (const auto& entry : kSymbols)
        names.push_back(entry.name);
    for (const auto& entry : kBigOps)
        names.push_back(entry.name);
    for (const auto& entry : kNamedOps)
        names.push_back(entry.name);
    for (const auto& entry : kAccents)
        names.push_back(entry.name);
    return names;
}

// Finds the class of a character in two steps: the switch first, then the rows of kSymbols. The
// switch takes precedence, which matters where the two disagree: a typed colon is Rel here
// although the row for \colon says Punct, and 0x22C5 is Bin although the row for \cdotp comes
// before the one for \cdot.
AtomClass class_of_char(char32_t ch) {
    switch (ch) {
    case '+':
    case '-':
    case '*':
    // The real minus sign has no row in kSymbols, so it needs this case. math_form_of_char turns a
    // hyphen into it, and both must be Bin for the spacing not to depend on which of them is
    // classified.
    case 0x2212:
    case 0xB1:
    case 0xD7:
    case 0xF7:
    case 0x22C5:
        return AtomClass::Bin;
    case '=':
    // These two are relations here, though is_delimiter_char accepts them as well; the context
    // decides which reading applies.
    case '<':
    case '>':
    case ':':
    case 0x2264:
    case 0x2265:
    case 0x2260:
    case 0x2192:
    case 0x2190:
    case 0x2208:
    case 0x2248:
    case 0x2261:
        return AtomClass::Rel;
    case ',':
    case ';':
        return AtomClass::Punct;
    case '(':
    case '[':
        return AtomClass::Open;
    case ')':
    case ']':
    // As in plain TeX, these count as closing, so the factorial in n! stays tight against the n.
    case '!':
    case '?':
        return AtomClass::Close;
    default:
        break;
    }
    // The map from code point to class is built on the first call that gets past the switch and is
    // then kept.
    static const std::unordered_map<char32_t, AtomClass> by_char = [] {
        std::unordered_map<char32_t, AtomClass> map;
        // emplace keeps the first row for a code point. 0x25B3 is Ord because \triangle comes
        // before \bigtriangleup, which is Bin, so moving rows in kSymbols can change the spacing
        // of typed characters.
        for (const auto& entry : kSymbols)
            map.emplace(entry.ch, entry.atom);
        return map;
    }();
    // Letters, digits and other characters without a row end up as Ord.
    auto it = by_char.find(ch);
    return it == by_char.end() ? AtomClass::Ord : it->second;
}

// Replaces keyboard characters with the ones used in math: a hyphen becomes the minus sign, an
// asterisk the centred operator and an apostrophe the prime. Other characters come back unchanged,
// the three results included, so applying it twice does no harm.
char32_t math_form_of_char(char32_t ch) {
    switch (ch) {
    case '-':
        return 0x2212;
    case '*':
        return 0x2217;
    case '\'':
        return 0x2032;
    default:
        return ch;
    }
}

// Gives the ready-made crossed-out form of a character, so 0x2208 becomes 0x2209, or 0 when there
// is none. The caller has to test for 0 before using the result. Some results, such as 0x220C,
// have no row in kSymbols, so class_of_char answers Ord for them although the plain character is a
// relation.
char32_t negated(char32_t ch) {
    // The pairs work in one direction: 0x2260 does not lead back to the equals sign but gives 0.
    static constexpr std::pair<char32_t, char32_t> pairs[] = {
        {'=', 0x2260},    {'<', 0x226E},    {'>', 0x226F},    {0x2264, 0x2270}, {0x2265, 0x2271},
        {0x2208, 0x2209}, {0x220B, 0x220C}, {0x2261, 0x2262}, {0x223C, 0x2241}, {0x2243, 0x2244},
        {0x2245, 0x2247}, {0x2248, 0x2249}, {0x2282, 0x2284}, {0x2283, 0x2285}, {0x2286, 0x2288},
        {0x2287, 0x2289}, {0x2223, 0x2224}, {0x2225, 0x2226}, {0x227A, 0x2280}, {0x227B, 0x2281},
        {0x22A2, 0x22AC}, {0x22A8, 0x22AD}, {0x2192, 0x219B}, {0x2190, 0x219A}, {0x2194, 0x21AE},
        {0x21D2, 0x21CF}, {0x21D0, 0x21CD}, {0x21D4, 0x21CE}, {0x2203, 0x2204}, {0x224D, 0x226D},
    };
    for (const auto& [plain, crossed] : pairs)
        if (plain == ch)
            return crossed;
    return 0;
}

// Accepts #rgb, #rrggbb, rrggbb without the sign, or a colour name in any case, and returns
// 0xRRGGBB. Anything else gives an empty result, which must be kept apart from black, whose value
// is 0.
std::optional<std::uint32_t> parse_color(std::string_view text) {
    // Spaces at the two ends are dropped, but other white space is not. Text made of spaces alone
    // becomes empty, matches no name and gives an empty result.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // The value is -1 for a character that is not a hex digit, so all_hex must be established
    // before the results are used in sums.
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    // The sign is removed from this copy of the view alone; text keeps it, because the test below
    // needs to know whether it was there.
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '#')
        digits.remove_prefix(1);
    // all_of is true for an empty range, so emptiness is tested separately. It also guarantees
    // that text.front() below has a character to read.
    const bool all_hex = !digits.empty() && std::all_of(digits.begin(), digits.end(),
                                                        [&](char c) { return hex(c) >= 0; });
    // Without the sign, hex is recognised at exactly six digits. A shorter word made of the
    // letters a to f, such as "fed", is treated as a name.
    if (all_hex && (text.front() == '#' || digits.size() == 6)) {
        if (digits.size() == 6) {
            // The digits are shifted in from the left, so the first pair ends up as red: "ff8000"
            // gives 0xFF8000.
            std::uint32_t value = 0;
            for (char c : digits)
                value = value * 16 + static_cast<std::uint32_t>(hex(c));
            return value;
        }
        if (digits.size() == 3) {
            // Multiplying by 17 doubles a hex digit, as CSS does for the short form: a is 10, and
            // 170 is 0xAA. So "#f80" gives 0xFF8800.
            std::uint32_t value = 0;
            for (char c : digits)
                value = value * 256 + static_cast<std::uint32_t>(hex(c) * 17);
            return value;
        }
        // A sign followed by some other number of hex digits, as in "#1234", is refused here
        // without a search among the names.
        return std::nullopt;
    }
    struct NamedColor {
        std::string_view name;
        std::uint32_t rgb;
    };
    // The names must be in lower case, since the text is lowered before it is compared. As in CSS,
    // green is the darker 0x008000 and the full 0x00FF00 is called lime. Some colours have two
    // names, such as gray and grey or cyan and aqua.
    static constexpr NamedColor kColors[] = {
        {"black", 0x000000},      {"white", 0xFFFFFF},       {"red", 0xFF0000},
        {"green", 0x008000},      {"blue", 0x0000FF},        {"cyan", 0x00FFFF},
        {"magenta", 0xFF00FF},    {"yellow", 0xFFFF00},      {"gray", 0x808080},
        {"grey", 0x808080},       {"darkgray", 0xA9A9A9},    {"lightgray", 0xD3D3D3},
        {"orange", 0xFFA500},     {"purple", 0x800080},      {"brown", 0xA52A2A},
        {"pink", 0xFFC0CB},       {"violet", 0xEE82EE},      {"olive", 0x808000},
        {"teal", 0x008080},       {"lime", 0x00FF00},        {"navy", 0x000080},
        {"maroon", 0x800000},     {"silver", 0xC0C0C0},      {"gold", 0xFFD700},
        {"indigo", 0x4B0082},     {"darkblue", 0x00008B},    {"darkred", 0x8B0000},
        {"darkgreen", 0x006400},  {"aqua", 0x00FFFF},        {"fuchsia", 0xFF00FF},
        {"crimson", 0xDC143C},    {"coral", 0xFF7F50},       {"salmon", 0xFA8072},
        {"tomato", 0xFF6347},     {"turquoise", 0x40E0D0},   {"skyblue", 0x87CEEB},
        {"steelblue", 0x4682B4},  {"royalblue", 0x4169E1},   {"orchid", 0xDA70D6},
        {"tan", 0xD2B48C},        {"khaki", 0xF0E68C},       {"chocolate", 0xD2691E},
        {"darkorange", 0xFF8C00}, {"forestgreen", 0x228B22}, {"seagreen", 0x2E8B57},
    };
    // A view cannot be changed, so the text is copied before it is lowered. Just A to Z are
    // converted, which keeps the result independent of the locale.
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    // The whole name has to match. "DarkBlue" is found as darkblue, but "dark blue" is not,
    // because inner spaces are kept.
    for (const auto& color : kColors)
        if (color.name == lower)
            return color.rgb;
    return std::nullopt;
}

} // namespace mathtex::detail
