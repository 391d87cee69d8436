#pragma once
// The working box of the layout and the math styles it is set in.
#include "box.h"
#include "node.h"

#include <algorithm>

namespace mathtex::detail {

// TeX's eight styles: display, text, script, script-script, each normal or cramped.
struct MathStyle {
    int level = 1; // 0 display, 1 text, 2 script, 3 script-script
    bool cramped = false;

    MathStyle superscript() const { return {level < 2 ? 2 : 3, cramped}; }
    MathStyle subscript() const { return {level < 2 ? 2 : 3, true}; }
    MathStyle numerator() const { return {level == 0 ? 1 : level == 1 ? 2 : 3, cramped}; }
    MathStyle denominator() const { return {numerator().level, true}; }
    MathStyle with_cramped() const { return {level, true}; }
    bool is_script() const { return level >= 2; }
};

struct LBox {
    float width = 0, height = 0, depth = 0;
    float italic = 0;      // italic correction of a lone glyph (or operator)
    float top_accent = -1; // accent attachment of a lone glyph, px; negative: none
    std::vector<Item> items;

    void add(const LBox& other, float dx, float dy) {
        items.reserve(items.size() + other.items.size());
        for (Item item : other.items) {
            item.x += dx;
            item.y += dy;
            items.push_back(item);
        }
    }
    void add(LBox&& other, float dx, float dy) {
        if (items.empty() && dx == 0 && dy == 0) {
            items = std::move(other.items);
            return;
        }
        add(static_cast<const LBox&>(other), dx, dy);
    }
    void grow(float top, float bottom) {
        height = std::max(height, top);
        depth = std::max(depth, bottom);
    }
};

} // namespace mathtex::detail
