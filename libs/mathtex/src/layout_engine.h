#pragma once
// The layout engine, shared by the files that implement its parts: lists, spacing and scripts
// (layout.cpp), fractions, radicals, delimiters, accents and stacks (layout_constructs.cpp),
// and arrays (layout_array.cpp).
#include "layout_box.h"

#include <optional>
#include <string>

namespace mathtex::detail {

struct LayoutFailure {};

struct Atom {
    AtomClass atom = AtomClass::Ord;
    LBox box;
    bool takes_space = true; // explicit spaces take no part in inter-atom spacing
    bool script_style = false;
    float em_px = 0; // size of the style the atom is set in, for the spacing around it
};

class Engine {
public:
    Engine(const FontContext& font, float base_size)
        : font_(font)
        , base_size_(base_size) {}

    LBox list(const NodeList& nodes, MathStyle style);
    const std::optional<Error>& error() const { return error_; }

    [[noreturn]] void fail(std::string message, std::size_t position);

private:
    // layout.cpp
    std::vector<Atom> atoms_of(const NodeList& nodes, MathStyle& style);
    LBox join(std::vector<Atom>& atoms);
    Atom node(const Node& n, MathStyle style);
    LBox character(char32_t ch, MathStyle style, std::size_t position);
    LBox text(const Node& n, MathStyle style);
    LBox big_operator(const Node& n, MathStyle style);
    Atom scripts(const Node& n, MathStyle style);
    Atom scripts_on(const Node& n, LBox base, bool lone_glyph, Atom result, MathStyle style);
    LBox limits(LBox base, const NodeList* sup, const NodeList* sub, MathStyle style);
    void count(const LBox& box, std::size_t position);

    // layout_constructs.cpp
    LBox fraction(const Node& n, MathStyle style);
    LBox radical(const Node& n, MathStyle style);
    LBox left_right(const Node& n, MathStyle style);
    LBox big_delimiter(const Node& n, MathStyle style);
    LBox accent(const Node& n, MathStyle style);
    LBox over_under(const Node& n, MathStyle style);
    LBox stack(const Node& n, MathStyle style);
    LBox boxed(const Node& n, MathStyle style);
    LBox cancel(const Node& n, MathStyle style);
    LBox negation(MathStyle style, std::size_t position);
    // A delimiter at least `size` tall in total, centred on the math axis.
    LBox delimiter(char32_t ch, float size, MathStyle style, std::size_t position);
    LBox stretch_vertical(char32_t ch, float size, MathStyle style, std::size_t position);
    LBox stretch_horizontal(char32_t ch, float width, MathStyle style, std::size_t position,
                            bool* reached);

    // layout_array.cpp
    LBox array(const Node& n, MathStyle style);

public:
    // Font access in px for a style.
    float size(MathStyle style) const;
    float scale(MathStyle style) const { return size(style) / font_.units_per_em(); }
    float constant(hb_ot_math_constant_t which, MathStyle style) const {
        return font_.constant(which) * scale(style);
    }
    float em(MathStyle style) const { return size(style); }
    GlyphId glyph(char32_t ch, std::size_t position);
    LBox glyph_box(GlyphId glyph, MathStyle style) const;

private:
    const FontContext& font_;
    float base_size_;
    std::size_t items_ = 0;
    std::optional<Error> error_;
};

} // namespace mathtex::detail
