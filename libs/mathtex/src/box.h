#pragma once
// What a laid-out formula draws: glyphs, rules and slanted strokes, placed relative to the
// formula's origin on its baseline, y up, in px at the base size.
#include "font.h"

#include <cstdint>
#include <vector>

namespace mathtex::detail {

enum class ItemKind : std::uint8_t { Glyph, Rule, Stroke };

// Colour 0 is the text colour given at paint time; others are 0x01RRGGBB.
constexpr std::uint32_t kCurrentColor = 0;
constexpr std::uint32_t kExplicitColor = 0x01000000;

struct Item {
    ItemKind kind = ItemKind::Glyph;
    std::uint32_t color = kCurrentColor;
    GlyphId glyph = 0;
    float x = 0, y = 0;
    float scale = 0;    // Glyph: px per font unit; Stroke: line thickness
    float stretch = 1;  // Glyph: extra horizontal scale (wide accents past the largest form)
    float w = 0, h = 0; // Rule: extent up and right from (x, y); Stroke: vector to its end
};

struct BoxData {
    std::vector<Item> items;
};

} // namespace mathtex::detail
