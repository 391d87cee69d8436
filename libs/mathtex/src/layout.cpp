/*
 * Turns the node tree of a formula into one box of glyphs and rules placed in pixels, y up from
 * the baseline. Control starts in layout_formula() and recurses: list() has atoms_of() lay out
 * each node through node(), then join() sets the results side by side with class-dependent
 * spacing, and node() calls back into list() for nested parts. Scripts take their own path, from
 * scripts() to either limits() or scripts_on(). A failure at any depth stores its error in the
 * engine and unwinds by exception to layout_formula(), which returns it. The engine also keeps a
 * running item total that count() checks as boxes are built.
 */
#include "layout.h"

#include "alphabets.h"
#include "bounds.h"
#include "layout_engine.h"
#include "lexer.h"

#include <cmath>
#include <cstdio>

namespace mathtex::detail {

namespace {

// TeX's inter-atom spacing in mu: 0 none, 3 thin, 4 medium, 5 thick; negative entries apply
// only in display and text styles.
constexpr int kSpacing[8][8] = {
    //        Ord Op  Bin Rel Open Close Punct Inner
    /*Ord*/ {0, 3, -4, -5, 0, 0, 0, -3},
    /*Op*/ {3, 3, 0, -5, 0, 0, 0, -3},
    /*Bin*/ {-4, -4, 0, 0, -4, 0, 0, -4},
    /*Rel*/ {-5, -5, 0, 0, -5, 0, 0, -5},
    /*Open*/ {0, 0, 0, 0, 0, 0, 0, 0},
    /*Close*/ {0, 3, -4, -5, 0, 0, 0, -3},
    /*Punct*/ {-3, -3, 0, -3, -3, -3, -3, -3},
    /*Inner*/ {-3, 3, -4, -5, -3, 0, -3, -3},
};

// Used as the row and column of kSpacing, so the enumerators of AtomClass must run from 0 in the
// order of that table.
int index_of(AtomClass c) {
    return static_cast<int>(c);
}

// Levels 0 to 3 run from display to script-script; size() shrinks levels 2 and 3. The last return
// covers a value outside the enumerators and gives text style.
MathStyle style_of(ScriptStyle s, bool cramped) {
    switch (s) {
    case ScriptStyle::Display:
        return {0, cramped};
    case ScriptStyle::Text:
        return {1, cramped};
    case ScriptStyle::Script:
        return {2, cramped};
    case ScriptStyle::ScriptScript:
        return {3, cramped};
    }
    return {1, cramped};
}

// At least four digits, so 'A' gives U+0041. The longest result, U+ and eight digits, fits the
// buffer with its terminator.
std::string hex_code(char32_t ch) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(ch));
    return buffer;
}

} // namespace

// Does not return: callers may go on as if the failed condition held. The first error is kept if
// there already is one.
void Engine::fail(std::string message, std::size_t position) {
    if (!error_)
        error_ = Error{std::move(message), position};
    throw LayoutFailure{};
}

// Both script levels scale from the base size, not from each other: at 20 px with a script
// constant of 70, level 2 is 14 px, and level 3 applies its own percentage to the 20. Display and
// text share the base size.
float Engine::size(MathStyle style) const {
    if (style.level == 2)
        return base_size_ * font_.constant(HB_OT_MATH_CONSTANT_SCRIPT_PERCENT_SCALE_DOWN) / 100;
    if (style.level == 3)
        return base_size_ * font_.constant(HB_OT_MATH_CONSTANT_SCRIPT_SCRIPT_PERCENT_SCALE_DOWN) /
               100;
    return base_size_;
}

GlyphId Engine::glyph(char32_t ch, std::size_t position) {
    auto g = font_.glyph_for(ch);
    if (!g) {
        // fail() throws, so the dereference below is reached only with a glyph present.
        fail("the math font has no character " + hex_code(ch), position);
    }
    return *g;
}

// The width takes in the italic correction, so width - italic is the plain advance; text() and
// scripts_on() rely on that. With advance 500, italic 50 and scale 0.02 the box is 11 px wide and
// its italic 1 px. A glyph that sits wholly above the baseline gets a negative depth.
LBox Engine::glyph_box(GlyphId g, MathStyle style) const {
    const GlyphMetrics& m = font_.metrics(g);
    const float s = scale(style);
    LBox box;
    box.width = (m.advance + m.italic) * s;
    box.italic = m.italic * s;
    box.height = m.y_max * s;
    box.depth = -m.y_min * s;
    if (m.has_top_accent)
        box.top_accent = m.top_accent * s;
    Item item;
    item.kind = ItemKind::Glyph;
    item.glyph = g;
    item.scale = s;
    box.items.push_back(item);
    return box;
}

// Items are counted again at each level of nesting they pass through, which is why the running
// total may reach four times what a single box may hold.
void Engine::count(const LBox& box, std::size_t position) {
    items_ += box.items.size();
    if (items_ > kMaxDrawnItems * 4 || box.items.size() > kMaxDrawnItems)
        fail("formula is too large to draw", position);
    // The test is written as a negated "all within limits" so that a NaN extent, for which every
    // comparison is false, fails as well.
    const float limit = kMaxExtentEm * base_size_;
    if (!(box.width <= limit && box.height <= limit && box.depth <= limit && box.width >= -limit &&
          box.height >= -limit && box.depth >= -limit))
        fail("formula is too large to draw", position);
}

// Style levels 2 and 3 become the font's script levels 1 and 2.
LBox Engine::character(char32_t ch, MathStyle style, std::size_t position) {
    GlyphId g = glyph(ch, position);
    if (style.is_script())
        g = font_.script_variant(g, style.level - 1);
    return glyph_box(g, style);
}

// Sets a run of text glyph by glyph, with no atom spacing and no script alternates. The node's
// flags hold the alphabet. A missing character is reported at the position of the whole run.
LBox Engine::text(const Node& n, MathStyle style) {
    const auto alphabet = static_cast<Alphabet>(n.flags);
    LBox box;
    const std::string& s = n.text;
    float x = 0;
    for (std::size_t at = 0; at < s.size();) {
        std::size_t length = 1;
        char32_t ch = decode_utf8(s, at, &length);
        at += length;
        // A no-break space is drawn with the glyph of the plain space, so the font need not have
        // one for U+00A0.
        if (ch == 0xA0)
            ch = ' ';
        if (alphabet != Alphabet::Roman)
            ch = apply_alphabet(ch, alphabet);
        LBox g = glyph_box(glyph(ch, n.position), style);
        box.add(std::move(g), x, 0);
        box.grow(g.height, g.depth);
        // Steps by the plain advance: the italic correction of a letter does not push the next one
        // away, nor does that of the last letter widen the run.
        x += g.width - g.italic;
    }
    box.width = x;
    return box;
}

// In display style the operator is swapped for a larger form. Variants come smallest first, so the
// loop stops at the first that is tall enough, ends on the largest if none is, and keeps the base
// glyph if the font lists none.
LBox Engine::big_operator(const Node& n, MathStyle style) {
    GlyphId g = glyph(n.ch, n.position);
    if (style.level == 0) {
        // Taken from the font unscaled, because the advances of the variants are in font units
        // too.
        const float min_height = font_.constant(HB_OT_MATH_CONSTANT_DISPLAY_OPERATOR_MIN_HEIGHT);
        const auto variants = font_.variants(g, true);
        for (const auto& [variant, advance] : variants) {
            g = variant;
            if (advance >= min_height)
                break;
        }
    }
    LBox box = glyph_box(g, style);
    // The advance of a large operator already covers its slant; the italic correction only
    // tells how far the subscript moves in under it.
    box.width -= box.italic;
    // Large operators sit centred on the math axis.
    const float shift =
        (box.height - box.depth) / 2 - constant(HB_OT_MATH_CONSTANT_AXIS_HEIGHT, style);
    // With height 20, depth 4 and the axis at 5 the shift is 3: the box becomes 17 high and 7
    // deep, and its middle, (17 - 7) / 2, lies on the axis.
    for (Item& item : box.items)
        item.y -= shift;
    box.height -= shift;
    box.depth += shift;
    return box;
}

// Lays out one node by its kind and checks the size of the result. Script nodes return early,
// since scripts() and scripts_on() make that check themselves.
Atom Engine::node(const Node& n, MathStyle style) {
    Atom atom;
    atom.atom = n.atom;
    atom.script_style = style.is_script();
    atom.em_px = em(style);
    switch (n.kind) {
    case NodeKind::Char:
        atom.box = character(n.ch, style, n.position);
        break;
    case NodeKind::Text:
        atom.box = text(n, style);
        break;
    case NodeKind::Group: {
        // An empty group keeps the default box but still takes part in spacing with its class.
        if (n.lists.empty())
            break;
        atom.box = list(n.lists[0], style);
        // A braced lone glyph keeps what it tells its scripts and accents; anything longer
        // has no italic correction or accent point of its own.
        const bool lone_glyph = n.lists[0].size() == 1 && n.lists[0][0].kind == NodeKind::Char;
        if (!lone_glyph) {
            atom.box.italic = 0;
            atom.box.top_accent = -1;
        }
        break;
    }
    case NodeKind::Scripts:
        return scripts(n, style);
    case NodeKind::Fraction:
        atom.box = fraction(n, style);
        break;
    case NodeKind::Radical:
        atom.box = radical(n, style);
        break;
    case NodeKind::LeftRight:
        atom.box = left_right(n, style);
        break;
    case NodeKind::BigDelim:
        atom.box = big_delimiter(n, style);
        break;
    case NodeKind::Accent:
        atom.box = accent(n, style);
        break;
    case NodeKind::OverUnder:
        atom.box = over_under(n, style);
        break;
    case NodeKind::Stack:
        atom.box = stack(n, style);
        break;
    case NodeKind::BigOp: {
        atom.box = big_operator(n, style);
        break;
    }
    // join() hands up the italic correction and accent point of a one-atom list. They are cleared
    // here so that a one-letter operator name does not push its limits sideways in limits().
    case NodeKind::NamedOp: {
        atom.box = list(n.lists[0], style);
        atom.box.italic = 0;
        atom.box.top_accent = -1;
        break;
    }
    // An amount in mu is in eighteenths of an em: 3 mu at an 18 px em is 3 px. As the atom takes
    // no space, join() looks past it, and the class spacing between its neighbours is added on top
    // of this width.
    case NodeKind::Space: {
        atom.takes_space = false;
        const float amount = n.mu ? n.amount * em(style) / 18 : n.amount * em(style);
        atom.box.width = amount;
        break;
    }
    // atoms_of() acts on switches before it gets here. One reached directly, as the base of
    // scripts, adds nothing and changes no style.
    case NodeKind::StyleSwitch:
        atom.takes_space = false;
        break;
    case NodeKind::Color: {
        atom.box = list(n.lists[0], style);
        // Inner colours have been applied by now, so painting just the items still in the current
        // colour lets the innermost colour win.
        for (Item& item : atom.box.items)
            if (item.color == kCurrentColor)
                item.color = kExplicitColor | n.rgb;
        atom.takes_space = true;
        break;
    }
    case NodeKind::Array:
        atom.box = array(n, style);
        break;
    case NodeKind::Boxed:
        atom.box = boxed(n, style);
        break;
    case NodeKind::Cancel:
        atom.box = cancel(n, style);
        break;
    case NodeKind::Phantom: {
        // Laid out in full even when nothing is drawn, because the size is what a phantom passes
        // on.
        LBox inner = list(n.lists[0], style);
        if (!(n.flags & kDrawPhantom))
            inner.items.clear();
        // The shift needs the real width, so it comes before the width may be zeroed. For a width
        // of 10, a left lap moves the items by -10, so they end at the current point; a centred
        // one moves them by -5.
        const float shift = (n.flags & kLapLeft)     ? -inner.width
                            : (n.flags & kLapCenter) ? -inner.width / 2
                                                     : 0.0f;
        for (Item& item : inner.items)
            item.x += shift;
        if (!(n.flags & kKeepWidth))
            inner.width = 0;
        if (!(n.flags & kKeepHeight))
            inner.height = inner.depth = 0;
        atom.box = std::move(inner);
        break;
    }
    case NodeKind::Not:
        atom.box = negation(style, n.position);
        break;
    // Height and depth move together: a box 10 high and 2 deep raised by 3 becomes 13 high and -1
    // deep. A negative amount lowers it.
    case NodeKind::Raise: {
        LBox inner = list(n.lists[0], style);
        const float up = n.amount * em(style);
        LBox box;
        box.width = inner.width;
        box.height = inner.height + up;
        box.depth = inner.depth - up;
        box.add(std::move(inner), 0, up);
        atom.box = std::move(box);
        break;
    }
    }
    count(atom.box, n.position);
    return atom;
}

// The style is taken by reference because a switch holds for the nodes after it in the same list.
// Switches yield no atom, so there may be fewer atoms than nodes.
std::vector<Atom> Engine::atoms_of(const NodeList& nodes, MathStyle& style) {
    std::vector<Atom> atoms;
    atoms.reserve(nodes.size());
    for (const Node& n : nodes) {
        if (n.kind == NodeKind::StyleSwitch) {
            // A switch changes the level but keeps the crampedness of its surroundings.
            style = style_of(n.style, style.cramped);
            continue;
        }
        atoms.push_back(node(n, style));
        if (n.kind == NodeKind::Color && !n.lists[0].empty()) {
            // A colour switch keeps the class of what it colours for spacing.
            const Node& first = n.lists[0].front();
            // A lone coloured plus stays a binary operator and is spaced as one; a coloured a+b
            // counts as ordinary.
            atoms.back().atom = n.lists[0].size() == 1 ? first.atom : AtomClass::Ord;
        }
    }
    return atoms;
}

// Works in two passes, because a class may still change when the next atom is seen and the spacing
// needs the final ones. The boxes are moved out, so the atoms are spent afterwards.
LBox Engine::join(std::vector<Atom>& atoms) {
    // A binary operator with nothing to combine on its left, or before a relation, closing or
    // punctuation, becomes an ordinary symbol.
    Atom* previous = nullptr;
    for (Atom& a : atoms) {
        if (!a.takes_space)
            continue;
        // In a + - b the minus follows a binary operator and becomes ordinary, which lets the plus
        // stay binary. A leading minus becomes ordinary as well and gets no space after it.
        if (a.atom == AtomClass::Bin &&
            (!previous || previous->atom == AtomClass::Bin || previous->atom == AtomClass::Op ||
             previous->atom == AtomClass::Rel || previous->atom == AtomClass::Open ||
             previous->atom == AtomClass::Punct))
            a.atom = AtomClass::Ord;
        // Looks back at the operator just passed: in (a+) the plus turns ordinary once the closing
        // parenthesis is seen.
        if (previous && previous->atom == AtomClass::Bin &&
            (a.atom == AtomClass::Rel || a.atom == AtomClass::Close || a.atom == AtomClass::Punct))
            previous->atom = AtomClass::Ord;
        previous = &a;
    }
    if (previous && previous->atom == AtomClass::Bin)
        previous->atom = AtomClass::Ord;

    LBox box;
    float x = 0;
    previous = nullptr;
    for (Atom& a : atoms) {
        if (a.takes_space) {
            if (previous) {
                // The right-hand atom decides both the em and whether negative entries apply. Ord
                // before Rel is -5: at an 18 px em that gives 5 px in text style and nothing in
                // script style.
                const int mu = kSpacing[index_of(previous->atom)][index_of(a.atom)];
                if (mu > 0 || (mu < 0 && !a.script_style))
                    x += static_cast<float>(std::abs(mu)) * a.em_px / 18; // 1 mu = 1/18 em
            }
            previous = &a;
        }
        box.grow(a.box.height, a.box.depth);
        // The width is read after the move, so moving an LBox must leave its plain numbers as they
        // were.
        box.add(std::move(a.box), x, 0);
        x += a.box.width;
    }
    box.width = x;
    // A single atom passes on its italic correction and accent point, so a letter wrapped in a
    // list still tells its scripts and accents about its slant.
    if (atoms.size() == 1) {
        box.italic = atoms[0].box.italic;
        box.top_accent = atoms[0].box.top_accent;
    }
    return box;
}

// The style is a copy here, so a switch inside the list ends with the list.
LBox Engine::list(const NodeList& nodes, MathStyle style) {
    std::vector<Atom> atoms = atoms_of(nodes, style);
    return join(atoms);
}

namespace {

// Groups and over/under constructions count as operators only when their class is Op; big and
// named operators do so by kind.
bool is_operator_base(const Node& base) {
    return base.kind == NodeKind::BigOp || base.kind == NodeKind::NamedOp ||
           (base.atom == AtomClass::Op &&
            (base.kind == NodeKind::Group || base.kind == NodeKind::OverUnder));
}

// Asked only when the source gave no explicit choice. Bit 0 of the flags decides for big and named
// operators; other operator bases take limits.
bool default_limits(const Node& base) {
    if (base.kind == NodeKind::BigOp || base.kind == NodeKind::NamedOp)
        return base.flags & 1u;
    return true;
}

} // namespace

// Stacks the scripts centred above and below the base. Either list may be null. The box is as wide
// as the widest of the three parts, and the base is centred in it too.
LBox Engine::limits(LBox base, const NodeList* sup, const NodeList* sub, MathStyle style) {
    LBox over, under;
    if (sup)
        over = list(*sup, style.superscript());
    if (sub)
        under = list(*sub, style.subscript());
    const float italic = base.italic;
    const float base_width = base.width;
    const float width = std::max({base_width, sup ? over.width : 0.0f, sub ? under.width : 0.0f});
    LBox box;
    box.width = width;
    box.height = base.height;
    box.depth = base.depth;
    const float extra = 0.1f * em(style); // a little air above and below the limits
    if (sup) {
        // The limit keeps a minimum baseline distance and a minimum clear gap. With a base 15
        // high, a minimum rise of 2, a gap of 1 and a limit 3 deep, the rise is 4: the baseline is
        // at 19 and the limit's lower edge at 16, 1 px above the base.
        const float rise =
            std::max(constant(HB_OT_MATH_CONSTANT_UPPER_LIMIT_BASELINE_RISE_MIN, style),
                     constant(HB_OT_MATH_CONSTANT_UPPER_LIMIT_GAP_MIN, style) + over.depth);
        const float baseline = base.height + rise;
        box.height = baseline + over.height + extra;
        // Half the slant goes each way: in a box 20 wide with italic 4, an upper limit 10 wide
        // starts at 5 + 2 = 7 and a lower one of that width at 5 - 2 = 3.
        box.add(std::move(over), (width - over.width) / 2 + italic / 2, baseline);
    }
    if (sub) {
        const float drop =
            std::max(constant(HB_OT_MATH_CONSTANT_LOWER_LIMIT_BASELINE_DROP_MIN, style),
                     constant(HB_OT_MATH_CONSTANT_LOWER_LIMIT_GAP_MIN, style) + under.height);
        const float baseline = -(base.depth + drop);
        box.depth = -baseline + under.depth + extra;
        box.add(std::move(under), (width - under.width) / 2 - italic / 2, baseline);
    }
    box.add(std::move(base), (width - base_width) / 2, 0);
    return box;
}

// Expects the base as the first node of lists[0], the superscript in lists[1] and the subscript in
// lists[2]; the flags tell which are present. The result takes the class of the base, so a
// scripted relation is still spaced as a relation.
Atom Engine::scripts(const Node& n, MathStyle style) {
    const Node& base_node = n.lists[0][0];
    Atom base = node(base_node, style);
    Atom result;
    result.atom = base.atom;
    result.script_style = style.is_script();
    result.em_px = em(style);

    if (is_operator_base(base_node)) {
        // An explicit request for limits holds in any style; the default gives them in display
        // style only.
        const bool use_limits = base_node.limits == LimitsMode::Limits ||
                                (base_node.limits == LimitsMode::Default && style.level == 0 &&
                                 default_limits(base_node));
        if (use_limits) {
            result.box = limits(std::move(base.box), n.has_sup ? &n.lists[1] : nullptr,
                                n.has_sub ? &n.lists[2] : nullptr, style);
            count(result.box, n.position);
            return result;
        }
    }

    LBox& b = base.box;
    // The font's prime is drawn raised already: primes follow the base at its own size, and a
    // superscript after them stays a superscript.
    std::size_t primes = 0;
    // Counts just the primes at the start of the superscript.
    while (n.has_sup && primes < n.lists[1].size() && n.lists[1][primes].kind == NodeKind::Char &&
           n.lists[1][primes].flags == kPrime)
        ++primes;
    if (primes > 0) {
        NodeList prime_nodes(n.lists[1].begin(), n.lists[1].begin() + static_cast<long>(primes));
        LBox marks = list(prime_nodes, style);
        LBox primed;
        primed.width = b.width + marks.width;
        primed.height = std::max(b.height, marks.height);
        primed.depth = std::max(b.depth, marks.depth);
        primed.italic = marks.italic;
        const float base_width = b.width;
        primed.add(std::move(b), 0, 0);
        primed.add(std::move(marks), base_width, 0);
        // A copy without the primes: a superscript of prime and 2 leaves just the 2 to be raised.
        Node rest = n;
        rest.lists[1].erase(rest.lists[1].begin(),
                            rest.lists[1].begin() + static_cast<long>(primes));
        rest.has_sup = !rest.lists[1].empty();
        if (!rest.has_sup && !rest.has_sub) {
            result.box = std::move(primed);
            count(result.box, n.position);
            return result;
        }
        // The base now holds the primes too, so it is no lone glyph: the shifts follow its height
        // and no math kern is applied.
        return scripts_on(rest, std::move(primed), false, std::move(result), style);
    }
    // Scripts of a character hang from fixed shifts; those of anything taller (an operator, a
    // group) also follow its top and bottom.
    return scripts_on(n, std::move(b), base_node.kind == NodeKind::Char, std::move(result), style);
}

// Sets scripts beside a finished base. u is how far the superscript baseline goes up and v how far
// the subscript baseline goes down, both in pixels.
Atom Engine::scripts_on(const Node& n, LBox b, bool lone_glyph, Atom result, MathStyle style) {
    LBox sup, sub;
    float u = 0, v = 0;
    if (n.has_sup) {
        sup = list(n.lists[1], style.superscript());
        // The largest of three demands wins: the font's standard shift, staying near the top of a
        // tall base (height 30 with a drop of 4 asks for 26), and keeping the lower edge of the
        // superscript above a minimum height.
        u = std::max(
            {constant(style.cramped ? HB_OT_MATH_CONSTANT_SUPERSCRIPT_SHIFT_UP_CRAMPED
                                    : HB_OT_MATH_CONSTANT_SUPERSCRIPT_SHIFT_UP,
                      style),
             lone_glyph
                 ? 0.0f
                 : b.height - constant(HB_OT_MATH_CONSTANT_SUPERSCRIPT_BASELINE_DROP_MAX, style),
             sup.depth + constant(HB_OT_MATH_CONSTANT_SUPERSCRIPT_BOTTOM_MIN, style)});
    }
    if (n.has_sub) {
        sub = list(n.lists[2], style.subscript());
        // The last demand caps the top of the subscript: one 9 high with a maximum top of 7 needs
        // a drop of at least 2.
        v = std::max(
            {constant(HB_OT_MATH_CONSTANT_SUBSCRIPT_SHIFT_DOWN, style),
             lone_glyph
                 ? 0.0f
                 : b.depth + constant(HB_OT_MATH_CONSTANT_SUBSCRIPT_BASELINE_DROP_MIN, style),
             sub.height - constant(HB_OT_MATH_CONSTANT_SUBSCRIPT_TOP_MAX, style)});
    }
    if (n.has_sup && n.has_sub) {
        // With u 8, superscript depth 1, subscript height 6 and v 2 the gap is 7 - 4 = 3. For a
        // minimum of 4, v grows to 3. If the superscript's bottom may rise to 9, both then move up
        // by 2, to u 10 and v 1, which leaves the gap at 4.
        const float gap = (u - sup.depth) - (sub.height - v);
        const float min_gap = constant(HB_OT_MATH_CONSTANT_SUB_SUPERSCRIPT_GAP_MIN, style);
        if (gap < min_gap) {
            v += min_gap - gap;
            const float lift =
                constant(HB_OT_MATH_CONSTANT_SUPERSCRIPT_BOTTOM_MAX_WITH_SUBSCRIPT, style) -
                (u - sup.depth);
            if (lift > 0) {
                u += lift;
                v -= lift;
            }
        }
    }
    LBox box;
    float sup_x = b.width;
    // The base width includes the slant, so the superscript starts clear of it and the subscript
    // at the plain advance. big_operator() has already taken the slant off, so there the subscript
    // tucks in under the sign.
    float sub_x = b.width - b.italic;
    if (lone_glyph && b.items.size() == 1 && b.items[0].scale > 0) {
        // The font's math kerns let a script move in where the letter's outline leaves room,
        // as a subscript does under V, measured at the script's nearest edge.
        const GlyphId g = b.items[0].glyph;
        // Kerns are looked up and returned in font units: at scale 0.02 an edge at 8 px is looked
        // up at 400, and a kern of -50 moves the script left by 1 px. The check for a positive
        // scale above guards this division.
        const float s = b.items[0].scale;
        if (n.has_sup)
            sup_x += font_.math_kern(g, HB_OT_MATH_KERN_TOP_RIGHT, (u - sup.depth) / s) * s;
        if (n.has_sub)
            sub_x += font_.math_kern(g, HB_OT_MATH_KERN_BOTTOM_RIGHT, (sub.height - v) / s) * s;
    }
    float width = b.width;
    box.height = b.height;
    box.depth = b.depth;
    const float after = constant(HB_OT_MATH_CONSTANT_SPACE_AFTER_SCRIPT, style);
    if (n.has_sup) {
        // Never less than the base width, even when a kern pulls a narrow script inside it.
        width = std::max(width, sup_x + sup.width + after);
        box.grow(u + sup.height, sup.depth - u);
        box.add(std::move(sup), sup_x, u);
    }
    if (n.has_sub) {
        width = std::max(width, sub_x + sub.width + after);
        box.grow(sub.height - v, v + sub.depth);
        box.add(std::move(sub), sub_x, -v);
    }
    // The base is moved last because its width, slant and glyph are read above.
    box.add(std::move(b), 0, 0);
    box.width = width;
    result.box = std::move(box);
    count(result.box, n.position);
    return result;
}

namespace {

// Glyph outlines may reach past the boxes TeX's rules give them (a wide accent over a short
// base, a hook of an italic letter at the very start). The picture is cut at its box, so the
// formula's box grows to take in all of its ink.
void include_ink(LBox& box, const FontContext& font) {
    // Starts from the box's own edges, so the box can grow but not shrink. Only glyphs are
    // measured.
    float left = 0, right = box.width, top = box.height, bottom = -box.depth;
    for (const Item& item : box.items) {
        if (item.kind != ItemKind::Glyph)
            continue;
        const GlyphMetrics& m = font.metrics(item.glyph);
        // A glyph without horizontal extent, such as a space, has no ink to include.
        if (m.x_max <= m.x_min)
            continue;
        // The stretch factor applies along x only.
        left = std::min(left, item.x + m.x_min * item.scale * item.stretch);
        right = std::max(right, item.x + m.x_max * item.scale * item.stretch);
        top = std::max(top, item.y + m.y_max * item.scale);
        bottom = std::min(bottom, item.y + m.y_min * item.scale);
    }
    // Ink left of the origin moves the whole formula right: with left at -2 and right at 30 the
    // items shift by 2 and the width becomes 32.
    if (left < 0)
        for (Item& item : box.items)
            item.x -= left;
    box.width = right - left;
    box.height = top;
    box.depth = -bottom;
}

} // namespace

Result<Box> layout_formula(const Node& root, Style style, const FontContext& font,
                           float base_size) {
    // Written so that NaN is rejected along with zero, negative and huge sizes.
    if (!(base_size > 0 && base_size < 10000))
        return Error{"the base size must be a positive number of pixels", 0};
    Engine engine(font, base_size);
    try {
        const MathStyle start{style == Style::Display ? 0 : 1, false};
        LBox box = engine.list(root.lists.empty() ? NodeList{} : root.lists[0], start);
        // Done once on the finished formula, so spacing inside it follows the TeX boxes and not
        // the ink.
        include_ink(box, font);
        auto data = std::make_shared<BoxData>();
        data->items = std::move(box.items);
        return Box(box.width, box.height, box.depth, std::move(data));
    } catch (const LayoutFailure&) {
        // fail() stores the error before it throws, so there is one to return.
        return *engine.error();
    }
}

} // namespace mathtex::detail
