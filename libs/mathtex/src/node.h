#pragma once
// The formula tree that the parser builds and the layout reads.
#include <mathtex/mathtex.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mathtex::detail {

// TeX's atom classes; they choose the space between neighbours.
enum class AtomClass : std::uint8_t { Ord, Op, Bin, Rel, Open, Close, Punct, Inner };

enum class NodeKind : std::uint8_t {
    Char,        // one math character: ch, atom
    Text,        // text-mode characters: text (UTF-8), drawn upright with the text's spaces
    Group,       // braces: lists[0]; an Ord atom
    Scripts,     // lists[0] base (one node), lists[1] superscript, lists[2] subscript
    Fraction,    // lists[0] numerator, lists[1] denominator; flags below
    Radical,     // lists[0] body, lists[1] index
    LeftRight,   // lists[i] segments separated by delimiters delims[0..n]
    BigDelim,    // ch at size amount (em of total height), atom
    Accent,      // ch over lists[0]; flags: wide/stretchy
    OverUnder,   // over- or underline, arrow or brace: lists[0], ch (0 for a rule)
    Stack,       // lists[0] base, lists[1] over, lists[2] under (overset, xarrow...)
    BigOp,       // a large operator character: ch; limits
    NamedOp,     // \sin, \operatorname: text; limits
    Space,       // amount in em (mu converted at layout when mu is set)
    StyleSwitch, // style for the rest of the list
    Color,       // lists[0] drawn in colour rgb
    Array,       // rows of cells: lists are the cells, row by row
    Boxed,       // lists[0] in a frame
    Cancel,      // lists[0] struck through
    Phantom,     // lists[0] measured, not drawn; flags for which extents to keep
    Not,         // a slash over the next relation
    Raise,       // lists[0] raised by amount em (\raisebox, strut helpers)
};

enum class LimitsMode : std::uint8_t { Default, Limits, NoLimits };
enum class ScriptStyle : std::uint8_t { Display, Text, Script, ScriptScript };

// Flags of Fraction nodes.
constexpr std::uint32_t kFracNoBar = 1, kFracDisplay = 2, kFracText = 4, kFracContinued = 8;
// Flags of Accent and OverUnder nodes.
constexpr std::uint32_t kAccentWide = 1, kAccentStretchy = 2, kUnder = 4;
// Flags of Phantom nodes: which extents are kept.
constexpr std::uint32_t kKeepWidth = 1, kKeepHeight = 2, kDrawPhantom = 4, kLapLeft = 8,
                        kLapCenter = 16;
// Flag of Boxed nodes: a filled background (rgb) instead of a frame.
constexpr std::uint32_t kFilledBox = 1;
// Flag of the prime characters that ' puts into a superscript.
constexpr std::uint32_t kPrime = 1;
// Flags of Stack nodes.
constexpr std::uint32_t kStackArrow = 1;

enum class ColumnAlign : std::uint8_t { Left, Center, Right };

struct ArrayLayout {
    std::vector<ColumnAlign> columns; // cycled when a row has more cells
    std::vector<std::uint8_t> rules;  // vertical rules before column i (size columns + 1)
    std::vector<std::uint8_t> hlines; // horizontal rules above row i (size rows + 1)
    std::vector<float> row_gaps_em;   // extra space below row i from \\[dim]
    std::uint32_t rows = 0, cols = 0; // cells are lists[row * cols + col]
    ScriptStyle cell_style = ScriptStyle::Text;
    float column_gap_em = 1.0f; // between columns
    float outer_gap_em = 0.0f;  // before the first and after the last column
    float row_stretch = 1.0f;
    float jot_em = 0.0f;          // extra space between rows (aligned, gathered)
    bool alternate_align = false; // aligned: columns alternately right and left
    bool cases_gap = false;       // cases: 1em before the second column, none else
};

struct Node;
using NodeList = std::vector<Node>;

struct Node {
    NodeKind kind = NodeKind::Char;
    AtomClass atom = AtomClass::Ord;
    LimitsMode limits = LimitsMode::Default;
    ScriptStyle style = ScriptStyle::Text;
    bool has_sup = false, has_sub = false;
    bool mu = false; // Space: amount is in mu
    std::uint32_t flags = 0;
    char32_t ch = 0;
    std::uint32_t rgb = 0;
    float amount = 0;
    std::size_t position = 0;
    std::string text;
    std::vector<char32_t> delims; // LeftRight: left, middles..., right (0 = none)
    std::vector<NodeList> lists;
    std::shared_ptr<const ArrayLayout> array;
};

} // namespace mathtex::detail
