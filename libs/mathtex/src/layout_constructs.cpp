// Fractions, radicals, delimiters, accents, over- and under-constructions, stacks, frames.
#include "layout_engine.h"

#include <cmath>

namespace mathtex::detail {

namespace {

// Scaled by the em of the style in use. It is both the width of an absent delimiter and the space
// left on each side of a fraction without fences.
constexpr float kNullDelimiterEm = 0.12f; // TeX's \nulldelimiterspace
constexpr float kRuleEm = 0.04f;          // frame and table rules
constexpr float kFramePaddingEm = 0.3f;   // \fboxsep

// Covers the Unicode blocks of combining marks for letters and for symbols. accent() lifts such a
// mark by the body's excess height, while other marks are set at a gap above the body.
bool is_combining(char32_t ch) {
    return (ch >= 0x300 && ch <= 0x36F) || (ch >= 0x20D0 && ch <= 0x20FF);
}

// y is the bottom edge, because y grows upwards from the baseline here. A bar of thickness t
// centred on the axis is therefore passed axis - t / 2.
Item rule(float x, float y, float w, float h) {
    Item item;
    item.kind = ItemKind::Rule;
    item.x = x;
    item.y = y;
    item.w = w;
    item.h = h;
    return item;
}

// w and h hold the signed run from the start point to the end point, so h is negative for a
// falling line. The thickness travels in scale.
Item stroke(float x, float y, float dx, float dy, float thickness) {
    Item item;
    item.kind = ItemKind::Stroke;
    item.x = x;
    item.y = y;
    item.w = dx;
    item.h = dy;
    item.scale = thickness;
    return item;
}

} // namespace

namespace {

// Which pieces an extensible assembly is built from for a size, and how much neighbours
// overlap: extenders are repeated until the pieces, overlapping as little as the font allows,
// reach the size; then the overlap is spread evenly so that they reach it exactly.
struct AssemblyPlan {
    // These point into the vector given to plan_assembly(), which has to outlive the plan.
    std::vector<const AssemblyPart*> pieces;
    float overlap = 0; // px
};

// Bounds the copies of each extender, so a huge size can't fill the box with pieces. Past the
// bound the assembly stays shorter than asked.
constexpr int kMaxExtenderRepeats = 200;

// size and min_overlap are in px, and scale turns the parts' font units into px. For example, two
// fixed parts and one extender of 10 px each, a minimum overlap of 1 and a size of 40 give natural
// 19 and gain 9, so 3 repeats. The five pieces total 50, and an overlap of 2.5 at each of the four
// joints brings them to 40.
AssemblyPlan plan_assembly(const std::vector<AssemblyPart>& parts, float size, float scale,
                           float min_overlap) {
    float fixed = 0, extenders = 0;
    int fixed_count = 0, extender_count = 0;
    for (const AssemblyPart& part : parts) {
        if (part.extender) {
            extenders += part.full_advance * scale;
            ++extender_count;
        } else {
            fixed += part.full_advance * scale;
            ++fixed_count;
        }
    }
    int repeats = 0;
    // One more round adds every extender once, and each added piece also adds a joint that costs
    // at least min_overlap.
    const float gain = extenders - static_cast<float>(extender_count) * min_overlap;
    // The length with no extenders at all. The max keeps an assembly without fixed parts from
    // counting a negative number of joints.
    const float natural = fixed - static_cast<float>(std::max(fixed_count - 1, 0)) * min_overlap;
    // The test on gain keeps the division meaningful. When the fixed parts already reach the size,
    // repeats stays 0 and the extenders are left out.
    if (extender_count > 0 && gain > 0 && natural < size)
        repeats =
            std::min(kMaxExtenderRepeats, static_cast<int>(std::ceil((size - natural) / gain)));
    AssemblyPlan plan;
    for (const AssemblyPart& part : parts) {
        const int copies = part.extender ? repeats : 1;
        for (int i = 0; i < copies; ++i)
            plan.pieces.push_back(&part);
    }
    // A joint can't overlap by more than the shorter of the two connectors that meet there, and
    // the tightest joint limits them all because they share one overlap.
    float total = 0, max_overlap = 1e9f;
    for (std::size_t i = 0; i < plan.pieces.size(); ++i) {
        total += plan.pieces[i]->full_advance * scale;
        if (i > 0)
            max_overlap = std::min(max_overlap, std::min(plan.pieces[i - 1]->end_connector,
                                                         plan.pieces[i]->start_connector) *
                                                    scale);
    }
    plan.overlap = min_overlap;
    if (plan.pieces.size() > 1) {
        // Solves total - joints * overlap = size for the overlap.
        const float even = (total - size) / static_cast<float>(plan.pieces.size() - 1);
        // std::clamp needs its lower bound not to exceed the upper one, so the inner max lets
        // min_overlap win when a font's connectors are shorter than that.
        plan.overlap = std::clamp(even, min_overlap, std::max(min_overlap, max_overlap));
    }
    return plan;
}

} // namespace

// Takes the first listed variant that is tall enough, then an assembly, then the last variant as a
// fallback, so the result can be shorter than size_px. A single glyph keeps its own height and
// depth while an assembly stands on the baseline with no depth, so callers must shift the box
// themselves.
LBox Engine::stretch_vertical(char32_t ch, float size_px, MathStyle style, std::size_t position) {
    const GlyphId base = glyph(ch, position);
    const float s = scale(style);
    const auto variants = font_.variants(base, true);
    for (const auto& [variant, advance] : variants)
        if (advance * s >= size_px)
            return glyph_box(variant, style);
    // Belongs to the assembly as a whole and comes in font units, hence the scaling when it is
    // stored in the box.
    float italic = 0;
    const auto parts = font_.assembly(base, true, &italic);
    if (parts.empty())
        return glyph_box(variants.empty() ? base : variants.back().first, style);

    const AssemblyPlan plan =
        plan_assembly(parts, size_px, s, font_.min_connector_overlap(true) * s);
    LBox box;
    float y = 0; // pieces are listed bottom to top
    for (const AssemblyPart* p : plan.pieces) {
        LBox g = glyph_box(p->glyph, style);
        // Placing the glyph by its lower edge instead of its baseline makes the pieces meet. With
        // y at 10 and a depth of 3 it is shifted by 13, so its lower edge lands on 10.
        const float bottom = -g.depth;
        box.add(std::move(g), 0, y - bottom);
        // add() takes over the items alone, so the measurements of g can still be read after the
        // move.
        box.width = std::max(box.width, g.width - g.italic);
        y += p->full_advance * s - plan.overlap;
    }
    // The loop also subtracted an overlap after the last piece, where there is no joint. Five
    // pieces of 10 px with an overlap of 2.5 leave y at 37.5, and the true height is 40.
    box.height = y + plan.overlap;
    box.depth = 0;
    box.italic = italic * s;
    return box;
}

// Works like stretch_vertical() along the baseline. reached may be null; it is set to false only
// when no variant is wide enough and the font has no assembly, which tells accent() that it may
// widen the glyph itself.
LBox Engine::stretch_horizontal(char32_t ch, float width, MathStyle style, std::size_t position,
                                bool* reached) {
    const GlyphId base = glyph(ch, position);
    const float s = scale(style);
    if (reached)
        *reached = true;
    const auto variants = font_.variants(base, false);
    for (const auto& [variant, advance] : variants)
        if (advance * s >= width)
            return glyph_box(variant, style);
    const auto parts = font_.assembly(base, false, nullptr);
    if (parts.empty()) {
        if (reached)
            *reached = false;
        return glyph_box(variants.empty() ? base : variants.back().first, style);
    }
    const AssemblyPlan plan =
        plan_assembly(parts, width, s, font_.min_connector_overlap(false) * s);
    LBox box;
    float x = 0; // pieces are listed left to right
    for (const AssemblyPart* p : plan.pieces) {
        LBox g = glyph_box(p->glyph, style);
        // The pieces share the baseline, so the box takes the largest height and depth among them.
        box.grow(g.height, g.depth);
        box.add(std::move(g), x, 0);
        x += p->full_advance * s - plan.overlap;
    }
    box.width = x + plan.overlap;
    return box;
}

// A ch of 0 stands for an absent delimiter, which takes up a little width but draws nothing and
// has no height.
LBox Engine::delimiter(char32_t ch, float size_px, MathStyle style, std::size_t position) {
    if (ch == 0) {
        LBox empty;
        empty.width = kNullDelimiterEm * em(style);
        return empty;
    }
    LBox box = stretch_vertical(ch, size_px, style, position);
    const float axis = constant(HB_OT_MATH_CONSTANT_AXIS_HEIGHT, style);
    // Moves the middle of the glyph onto the axis. With height 20, depth 0 and the axis at 5 the
    // shift is -5, giving height 15 and depth 5, which is 10 px on either side of the axis.
    const float shift = axis - (box.height - box.depth) / 2;
    for (Item& item : box.items)
        item.y += shift;
    box.height += shift;
    box.depth -= shift;
    // With the correction taken out of the width and cleared, callers can put the next box right
    // at the edge without subtracting it again.
    box.width -= box.italic;
    box.italic = 0;
    return box;
}

// Lays out both parts, finds how far to move their baselines from the fraction's own, and then
// either pads the result or wraps it in the two delimiters. A forced display or text style
// replaces the level but keeps the cramping of the surroundings.
LBox Engine::fraction(const Node& n, MathStyle style) {
    MathStyle own = style;
    if (n.flags & kFracDisplay)
        own = {0, style.cramped};
    else if (n.flags & kFracText)
        own = {1, style.cramped};
    const bool continued = n.flags & kFracContinued;
    // A continued fraction sets both parts in display style, so nested levels don't shrink as they
    // would with numerator() and denominator().
    LBox num = list(n.lists[0], continued ? MathStyle{0, false} : own.numerator());
    LBox den = list(n.lists[1], continued ? MathStyle{0, true} : own.denominator());
    if (continued) {
        // \cfrac sets its numerator on a strut so that stacked fractions line up.
        num.height = std::max(num.height, 0.7f * 1.2f * em(own));
        // The strut is 1.2 em in all, split 0.7 to 0.3 around the baseline. At 10 px it reaches
        // 8.4 px up and 3.6 px down.
        num.depth = std::max(num.depth, 0.3f * 1.2f * em(own));
    }
    const bool display = own.level == 0;
    const float axis = constant(HB_OT_MATH_CONSTANT_AXIS_HEIGHT, own);
    // u lifts the numerator's baseline and v lowers the denominator's, both counted as positive. t
    // stays 0 without a bar, and that is what later skips the rule.
    float u = 0, v = 0, t = 0;
    if (!(n.flags & kFracNoBar)) {
        t = constant(HB_OT_MATH_CONSTANT_FRACTION_RULE_THICKNESS, own);
        u = constant(display ? HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_DISPLAY_STYLE_SHIFT_UP
                             : HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_SHIFT_UP,
                     own);
        v = constant(display ? HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_DISPLAY_STYLE_SHIFT_DOWN
                             : HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_SHIFT_DOWN,
                     own);
        const float num_gap =
            constant(display ? HB_OT_MATH_CONSTANT_FRACTION_NUM_DISPLAY_STYLE_GAP_MIN
                             : HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_GAP_MIN,
                     own);
        const float den_gap =
            constant(display ? HB_OT_MATH_CONSTANT_FRACTION_DENOM_DISPLAY_STYLE_GAP_MIN
                             : HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_GAP_MIN,
                     own);
        // Keeps the numerator's lower edge at least num_gap above the top of the bar. With the
        // axis at 5, a bar of 1, a gap of 2 and a depth of 3, u is at least 10.5.
        u = std::max(u, axis + t / 2 + num_gap + num.depth);
        // The same for the denominator's upper edge, at den.height - v. With a height of 8, a gap
        // of 2 and the bar's lower edge at 4.5, v is at least 5.5.
        v = std::max(v, den.height + den_gap - (axis - t / 2));
    } else {
        u = constant(display ? HB_OT_MATH_CONSTANT_STACK_TOP_DISPLAY_STYLE_SHIFT_UP
                             : HB_OT_MATH_CONSTANT_STACK_TOP_SHIFT_UP,
                     own);
        v = constant(display ? HB_OT_MATH_CONSTANT_STACK_BOTTOM_DISPLAY_STYLE_SHIFT_DOWN
                             : HB_OT_MATH_CONSTANT_STACK_BOTTOM_SHIFT_DOWN,
                     own);
        const float gap = constant(display ? HB_OT_MATH_CONSTANT_STACK_DISPLAY_STYLE_GAP_MIN
                                           : HB_OT_MATH_CONSTANT_STACK_GAP_MIN,
                                   own);
        // The space between the two parts, negative if they overlap. With u 8, numerator depth 3,
        // denominator height 7 and v 5 it is 3, so a minimum gap of 5 moves each part by 1.
        const float clearance = (u - num.depth) - (den.height - v);
        if (clearance < gap) {
            u += (gap - clearance) / 2;
            v += (gap - clearance) / 2;
        }
    }
    const float width = std::max(num.width, den.width);
    const bool fenced = n.delims.size() == 2;
    // Delimiters bring their own width, so the side padding is dropped when the fraction has them.
    const float pad = fenced ? 0 : kNullDelimiterEm * em(own);
    LBox core;
    core.width = width + 2 * pad;
    core.height = u + num.height;
    core.depth = v + den.depth;
    if (t > 0)
        core.items.push_back(rule(pad, axis - t / 2, width, t));
    core.add(std::move(num), pad + (width - num.width) / 2, u);
    core.add(std::move(den), pad + (width - den.width) / 2, -v);
    if (!fenced)
        return core;

    // The delimiters are centred on the axis, so the side that extends further from it decides,
    // and twice that distance covers both.
    const float reach = std::max(core.height - axis, core.depth + axis);
    // Sets a least size for small contents. At 10 px a reach of 8 asks for 16 px, which display
    // style raises to 23.9 px.
    const float size_px = std::max(2 * reach, (display ? 2.39f : 1.01f) * em(own));
    LBox left = delimiter(n.delims[0], size_px, own, n.position);
    LBox right = delimiter(n.delims[1], size_px, own, n.position);
    LBox box;
    box.height = std::max({core.height, left.height, right.height});
    box.depth = std::max({core.depth, left.depth, right.depth});
    const float left_width = left.width, core_width = core.width;
    // All three boxes share the baseline, since delimiter() has already centred the fences on the
    // axis.
    box.add(std::move(left), 0, 0);
    box.add(std::move(core), left_width, 0);
    box.add(std::move(right), left_width + core_width, 0);
    box.width = left_width + core_width + right.width;
    return box;
}

// Sets the body cramped, picks a surd tall enough for body, gap and bar, and aligns the surd's top
// with the bar's. An index, if there is one, goes first and pushes the rest to the right.
LBox Engine::radical(const Node& n, MathStyle style) {
    LBox body = list(n.lists[0], style.with_cramped());
    const bool display = style.level == 0;
    float gap = constant(display ? HB_OT_MATH_CONSTANT_RADICAL_DISPLAY_STYLE_VERTICAL_GAP
                                 : HB_OT_MATH_CONSTANT_RADICAL_VERTICAL_GAP,
                         style);
    const float t = constant(HB_OT_MATH_CONSTANT_RADICAL_RULE_THICKNESS, style);
    const float extra = constant(HB_OT_MATH_CONSTANT_RADICAL_EXTRA_ASCENDER, style);
    const float needed = body.height + body.depth + gap + t;
    LBox surd = stretch_vertical(0x221A, needed, style, n.position);
    const float surd_total = surd.height + surd.depth;
    // A surd taller than needed gives half of the surplus to the gap above the body, and the other
    // half ends up below it. A surd of 34 px where 30 are needed adds 2 px on each side.
    if (surd_total > needed)
        gap += (surd_total - needed) / 2;
    const float top = body.height + gap + t;
    // Brings the top of the surd to the top of the bar so that the two join.
    const float dy = top - surd.height;
    const float surd_width = surd.width - surd.italic;

    LBox box;
    float x = 0;
    if (!n.lists[1].empty()) {
        LBox index = list(n.lists[1], MathStyle{3, false});
        const float before = constant(HB_OT_MATH_CONSTANT_RADICAL_KERN_BEFORE_DEGREE, style);
        const float after = constant(HB_OT_MATH_CONSTANT_RADICAL_KERN_AFTER_DEGREE, style);
        // This constant is a percentage and not a length, so it is read from the font directly;
        // the engine's constant() would scale it to px.
        const float raise_percent =
            font_.constant(HB_OT_MATH_CONSTANT_RADICAL_DEGREE_BOTTOM_RAISE_PERCENT) / 100;
        const float radical_height = top + extra;
        const float radical_depth = std::max(body.depth, surd.depth - dy);
        // The raise is measured from the bottom of the radical, and subtracting the depth makes it
        // relative to the baseline. At 60 percent, with height 20 and depth 5, the index sits at
        // 0.6 * 25 - 5 = 10.
        const float raise = raise_percent * (radical_height + radical_depth) - radical_depth;
        box.grow(raise + index.height, index.depth - raise);
        const float index_width = index.width;
        box.add(std::move(index), before, raise);
        // The kern after the index is usually negative and tucks the index into the surd. The max
        // keeps the surd from starting left of the box.
        x = std::max(0.0f, before + index_width + after);
    }
    // extra is blank space above the bar, so it counts in the height but nothing is drawn there.
    box.grow(top + extra, std::max(body.depth, surd.depth - dy));
    box.add(std::move(surd), x, dy);
    box.items.push_back(rule(x + surd_width, top - t, body.width, t));
    const float body_width = body.width;
    box.add(std::move(body), x + surd_width, 0);
    box.width = x + surd_width + body_width;
    return box;
}

// Measures all segments before making any delimiter, because the outer and middle ones get the
// same size. The atoms then go into one row, so that join() handles the delimiters and the
// contents together.
LBox Engine::left_right(const Node& n, MathStyle style) {
    std::vector<std::vector<Atom>> segments;
    float height = 0, depth = 0;
    for (const NodeList& segment : n.lists) {
        // atoms_of() takes the style by non-const reference, so each segment starts from a fresh
        // copy.
        MathStyle inner = style;
        segments.push_back(atoms_of(segment, inner));
        for (const Atom& a : segments.back()) {
            height = std::max(height, a.box.height);
            depth = std::max(depth, a.box.depth);
        }
    }
    // TeX's rule: cover at least 90.1% of the content, and miss it by at most 0.5 em.
    const float axis = constant(HB_OT_MATH_CONSTANT_AXIS_HEIGHT, style);
    const float reach = std::max(height - axis, depth + axis);
    // At an em of 10 px, a reach of 50 gives 90.1 against 95, so the half em decides; a reach of
    // 10 gives 18.02 against 15, so the percentage does.
    const float size_px = std::max(2 * reach * 0.901f, 2 * reach - 0.5f * em(style));

    std::vector<Atom> atoms;
    for (std::size_t i = 0; i < n.delims.size(); ++i) {
        Atom d;
        d.atom = i == 0                     ? AtomClass::Open
                 : i + 1 == n.delims.size() ? AtomClass::Close
                                            : AtomClass::Ord;
        d.em_px = em(style);
        d.script_style = style.is_script();
        d.box = delimiter(n.delims[i], size_px, style, n.position);
        atoms.push_back(std::move(d));
        // Delimiter i precedes segment i, so with one delimiter more than there are segments the
        // last one closes the row.
        if (i < segments.size())
            for (Atom& a : segments[i])
                atoms.push_back(std::move(a));
    }
    LBox box = join(atoms);
    // Both fields describe a lone glyph, and a fenced row must not be taken for one by accents or
    // scripts around it.
    box.italic = 0;
    box.top_accent = -1;
    return box;
}

// amount is the total height in em, so 1.2 at 10 px asks for 12 px whatever the contents are.
LBox Engine::big_delimiter(const Node& n, MathStyle style) {
    return delimiter(n.ch, n.amount * em(style), style, n.position);
}

// Makes the mark, lines up its attachment point with the body's, and places it above or below. The
// box keeps the body's width and italic correction, so a mark that sticks out at the sides doesn't
// affect the spacing.
LBox Engine::accent(const Node& n, MathStyle style) {
    const bool under = n.flags & kUnder;
    const bool stretchy = n.flags & kAccentStretchy;
    // A copy, because the node is const and its letter may be swapped below.
    NodeList body_nodes = n.lists[0];
    // Accents over i and j drop the dot.
    if (body_nodes.size() == 1 && body_nodes[0].kind == NodeKind::Char) {
        // Handles the plain letters and the mathematical italic ones, for example U+1D456 to
        // U+1D6A4. Other characters pass unchanged.
        char32_t& ch = body_nodes[0].ch;
        if (ch == 0x1D456)
            ch = 0x1D6A4;
        else if (ch == 0x1D457)
            ch = 0x1D6A5;
        else if (ch == 'i')
            ch = 0x131;
        else if (ch == 'j')
            ch = 0x237;
    }
    LBox body = list(body_nodes, under ? style : style.with_cramped());
    const bool lone_glyph = body_nodes.size() == 1 && body_nodes[0].kind == NodeKind::Char;

    LBox mark;
    if (stretchy || (n.flags & kAccentWide)) {
        bool reached = true;
        // A slanted letter's italic correction isn't part of the width the mark has to cover.
        const float wanted = body.width - (lone_glyph ? body.italic : 0);
        mark = stretch_horizontal(n.ch, wanted, style, n.position, &reached);
        const float mark_width = mark.width - mark.italic;
        // A single glyph can be stretched by a factor, here 1.5 for a wanted width of 60 and a
        // mark of 40.
        if (!reached && mark.items.size() == 1 && mark_width > 0 && wanted > mark_width) {
            // Past the font's widest form the accent is drawn wider, as long as it must be.
            const float factor = wanted / mark_width;
            mark.items[0].stretch = factor;
            mark.width = wanted + mark.italic * factor;
            // The glyph's attachment point no longer fits the stretched shape, so clearing it
            // makes the mark centre on its width.
            mark.top_accent = -1;
        }
    } else {
        mark = glyph_box(glyph(n.ch, n.position), style);
    }
    // The font's attachment point is used for a lone glyph that has one, which suits slanted
    // letters; other bodies use the middle of their width.
    const float base_attach =
        lone_glyph && body.top_accent >= 0 ? body.top_accent : (body.width - body.italic) / 2;
    const float mark_width = mark.width - mark.italic;
    const float mark_attach = mark.top_accent >= 0 && !stretchy ? mark.top_accent : mark_width / 2;
    const float x = base_attach - mark_attach;

    LBox box;
    box.width = body.width;
    box.italic = body.italic;
    box.height = body.height;
    box.depth = body.depth;
    if (under) {
        const float gap = constant(HB_OT_MATH_CONSTANT_UNDERBAR_VERTICAL_GAP, style);
        // Puts the mark's top at the gap below the body. With depth 2, gap 1 and a mark 4 px high,
        // dy is -7 and the top lies at -3.
        const float dy = -(body.depth + gap + mark.height);
        box.grow(0, -dy + mark.depth);
        box.add(std::move(mark), x, dy);
    } else if (is_combining(n.ch)) {
        // Combining marks are drawn for a base of the font's accent base height.
        const float dy =
            std::max(0.0f, body.height - constant(HB_OT_MATH_CONSTANT_ACCENT_BASE_HEIGHT, style));
        // dy is 0 for a body no taller than the accent base height, so the mark stays where its
        // design puts it; a body 3 px taller raises it by 3.
        box.grow(dy + mark.height, 0);
        box.add(std::move(mark), x, dy);
    } else {
        const float gap = constant(HB_OT_MATH_CONSTANT_OVERBAR_VERTICAL_GAP, style) / 2;
        // Adding the mark's depth makes its lower edge, not its baseline, clear the gap.
        const float dy = body.height + gap + mark.depth;
        box.grow(dy + mark.height, 0);
        box.add(std::move(mark), x, dy);
    }
    box.add(std::move(body), 0, 0);
    return box;
}

// A ch of 0 asks for a plain rule from edge to edge of the body; any other ch is stretched to the
// body's width and set at a gap from it.
LBox Engine::over_under(const Node& n, MathStyle style) {
    const bool under = n.flags & kUnder;
    LBox body = list(n.lists[0], under ? style : style.with_cramped());
    LBox box;
    box.width = body.width;
    box.height = body.height;
    box.depth = body.depth;
    if (n.ch == 0) {
        if (under) {
            const float gap = constant(HB_OT_MATH_CONSTANT_UNDERBAR_VERTICAL_GAP, style);
            const float t = constant(HB_OT_MATH_CONSTANT_UNDERBAR_RULE_THICKNESS, style);
            const float extra = constant(HB_OT_MATH_CONSTANT_UNDERBAR_EXTRA_DESCENDER, style);
            box.items.push_back(rule(0, -(body.depth + gap + t), body.width, t));
            // extra leaves blank space beyond the rule, which keeps whatever follows below from
            // touching it.
            box.depth = body.depth + gap + t + extra;
        } else {
            const float gap = constant(HB_OT_MATH_CONSTANT_OVERBAR_VERTICAL_GAP, style);
            const float t = constant(HB_OT_MATH_CONSTANT_OVERBAR_RULE_THICKNESS, style);
            const float extra = constant(HB_OT_MATH_CONSTANT_OVERBAR_EXTRA_ASCENDER, style);
            box.items.push_back(rule(0, body.height + gap, body.width, t));
            box.height = body.height + gap + t + extra;
        }
        box.add(std::move(body), 0, 0);
        return box;
    }
    // A brace stretched over or under the body; its label comes as a limit.
    LBox brace = stretch_horizontal(n.ch, body.width, style, n.position, nullptr);
    const float gap = constant(HB_OT_MATH_CONSTANT_STRETCH_STACK_GAP_BELOW_MIN, style);
    // Whichever of brace and body is narrower gets centred on the other. With a body of 20 and a
    // brace of 30, x is -5 and is cut to 0, while the body moves right by 5.
    const float x = (body.width - brace.width) / 2;
    box.width = std::max(body.width, brace.width);
    const float body_x = std::max(0.0f, (brace.width - body.width) / 2);
    if (under) {
        const float dy = -(body.depth + gap + brace.height);
        box.depth = -dy + brace.depth;
        box.add(std::move(brace), std::max(0.0f, x), dy);
    } else {
        const float dy = body.height + gap + brace.depth;
        box.height = dy + brace.height;
        box.add(std::move(brace), std::max(0.0f, x), dy);
    }
    box.add(std::move(body), body_x, 0);
    return box;
}

// lists[0] is the base, lists[1] goes over it and lists[2] under it. For an arrow the base is made
// from n.ch instead, wide enough for both labels.
LBox Engine::stack(const Node& n, MathStyle style) {
    const bool arrow = n.flags & kStackArrow;
    const bool has_over = !n.lists[1].empty();
    const bool has_under = !n.lists[2].empty();
    LBox over = list(n.lists[1], style.superscript());
    LBox under = list(n.lists[2], style.subscript());
    LBox base;
    if (arrow) {
        const float padding = 0.5f * em(style);
        // Half an em on each side makes the arrow stick out past its labels. Without labels that
        // is 1 em, and the call below raises it to 1.2 em.
        const float width = std::max({over.width, under.width, 0.0f}) + 2 * padding;
        base =
            stretch_horizontal(n.ch, std::max(width, 1.2f * em(style)), style, n.position, nullptr);
        base.width -= base.italic;
    } else {
        base = list(n.lists[0], style);
    }
    const float width = std::max({base.width, over.width, under.width});
    LBox box;
    box.width = width;
    box.height = base.height;
    box.depth = base.depth;
    if (has_over) {
        // Baseline of the upper label. An arrow uses the font's standard shift unless the label
        // would come too close: height 6, gap 2 and label depth 3 need 11, which wins over a shift
        // of 9.
        const float rise =
            arrow ? std::max(constant(HB_OT_MATH_CONSTANT_STRETCH_STACK_TOP_SHIFT_UP, style),
                             base.height +
                                 constant(HB_OT_MATH_CONSTANT_STRETCH_STACK_GAP_BELOW_MIN, style) +
                                 over.depth)
                  : base.height + constant(HB_OT_MATH_CONSTANT_UPPER_LIMIT_GAP_MIN, style) +
                        over.depth;
        box.grow(rise + over.height, 0);
        box.add(std::move(over), (width - over.width) / 2, rise);
    }
    if (has_under) {
        // Mirrors rise, counted downwards, so the label's height takes the place of its depth and
        // the sign is turned when it is added.
        const float drop =
            arrow ? std::max(constant(HB_OT_MATH_CONSTANT_STRETCH_STACK_BOTTOM_SHIFT_DOWN, style),
                             base.depth +
                                 constant(HB_OT_MATH_CONSTANT_STRETCH_STACK_GAP_ABOVE_MIN, style) +
                                 under.height)
                  : base.depth + constant(HB_OT_MATH_CONSTANT_LOWER_LIMIT_GAP_MIN, style) +
                        under.height;
        box.grow(0, drop + under.depth);
        box.add(std::move(under), (width - under.width) / 2, -drop);
    }
    const float base_width = base.width;
    box.add(std::move(base), (width - base_width) / 2, 0);
    return box;
}

// The padding and the frame lie outside the body, whose baseline stays that of the box. At 10 px
// they add 3.4 px on each side.
LBox Engine::boxed(const Node& n, MathStyle style) {
    LBox body = list(n.lists[0], style);
    const float t = kRuleEm * em(style);
    const float pad = kFramePaddingEm * em(style);
    LBox box;
    box.width = body.width + 2 * (pad + t);
    box.height = body.height + pad + t;
    box.depth = body.depth + pad + t;
    const float total = box.height + box.depth;
    if (n.flags & kFilledBox) {
        // The fill spans the same outer size as a frame would, so switching between the two
        // doesn't move the contents. It goes in before the body so that, painted in order, it lies
        // beneath.
        Item fill = rule(0, -box.depth, box.width, total);
        fill.color = kExplicitColor | n.rgb;
        box.items.push_back(fill);
        box.add(std::move(body), pad + t, 0);
        return box;
    }
    // The side rules run the full height and overlap the other two at the corners, which leaves no
    // notches.
    box.items.push_back(rule(0, -box.depth, box.width, t));
    box.items.push_back(rule(0, box.height - t, box.width, t));
    box.items.push_back(rule(0, -box.depth, t, total));
    box.items.push_back(rule(box.width - t, -box.depth, t, total));
    box.add(std::move(body), pad + t, 0);
    return box;
}

LBox Engine::cancel(const Node& n, MathStyle style) {
    LBox box = list(n.lists[0], style);
    const float t = kRuleEm * em(style);
    const float pad = 0.1f * em(style);
    // The lines run 0.1 em past the contents above and below, but the box isn't enlarged for them,
    // so the surrounding layout stays as if nothing were crossed out.
    const float bottom = -box.depth - pad, top = box.height + pad;
    const float w = box.width;
    // flags is compared as a plain number here: 1 is the rising line, 2 the falling one, 3 both,
    // and 4 a horizontal line on the axis.
    if (n.flags == 1 || n.flags == 3)
        box.items.push_back(stroke(0, bottom, w, top - bottom, t));
    if (n.flags == 2 || n.flags == 3)
        box.items.push_back(stroke(0, top, w, bottom - top, t));
    if (n.flags == 4) {
        const float axis = constant(HB_OT_MATH_CONSTANT_AXIS_HEIGHT, style);
        box.items.push_back(rule(0, axis - t / 2, w, t));
    }
    return box;
}

LBox Engine::negation(MathStyle style, std::size_t position) {
    // A slash of zero width, centred over the relation that follows.
    LBox slash = glyph_box(glyph('/', position), style);
    const GlyphMetrics& m = font_.metrics(slash.items[0].glyph);
    // Uses the middle of the drawn shape instead of the advance, because the side bearings may
    // differ.
    const float center = (m.x_min + m.x_max) / 2 * scale(style);
    LBox box;
    box.height = slash.height;
    box.depth = slash.depth;
    // At 10 px with ink from 1 to 5 the centre is 3, so a shift of 0.3 puts it at 3.3. The width
    // of the box stays 0, and the relation starts at the same point.
    box.add(std::move(slash), 0.33f * em(style) - center, 0);
    return box;
}

} // namespace mathtex::detail
