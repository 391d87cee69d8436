/*
 * Turns a laid-out box into one SVG string by walking its items in order and appending to a single
 * buffer. Glyphs become paths with outlines from the font, rules become rectangles and strokes
 * become filled quadrilaterals. Layout has y growing upwards from the baseline while SVG has it
 * growing downwards from the top edge, so vertical positions are written as top minus y. Items
 * without a colour of their own inherit currentColor from the enclosing group.
 */
#include "svg_writer.h"

#include "bounds.h"
#include "box.h"

#include <charconv>
#include <cmath>

namespace mathtex::detail {

namespace {

// Three decimals at the base size are far below a device pixel; trailing zeros are dropped so
// the same formula always gives the same bytes.
void number(std::string& out, float value) {
    // Rounding to whole thousandths first makes carries come out right: 1.9996 becomes 2000 and
    // prints as 2, and -1.25 becomes -1250 and prints as -1.25.
    long long thousandths = std::llround(static_cast<double>(value) * 1000.0);
    // Tiny values end here, so -0.0004 prints as 0 and not as -0.
    if (thousandths == 0) {
        out += '0';
        return;
    }
    if (thousandths < 0) {
        // The sign is written separately because -0.5 has the integer part 0, which would lose it.
        out += '-';
        thousandths = -thousandths;
    }
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, thousandths / 1000);
    out.append(buffer, end);
    long long fraction = thousandths % 1000;
    if (fraction != 0) {
        char digits[4] = {static_cast<char>('0' + fraction / 100),
                          static_cast<char>('0' + fraction / 10 % 10),
                          static_cast<char>('0' + fraction % 10), 0};
        int length = 3;
        // The fraction is not zero, so the loop meets a nonzero digit and stops: 250 leaves 25,
        // and 5 stays 005.
        while (digits[length - 1] == '0')
            --length;
        out += '.';
        out.append(digits, static_cast<std::size_t>(length));
    }
}

// The colour is 0xRRGGBB, written from the highest four bits down, so leading zeros are kept:
// 0x008000 gives #008000.
void color_attribute(std::string& out, std::uint32_t color) {
    if (color == kCurrentColor)
        return;
    static const char hex[] = "0123456789abcdef";
    out += " fill=\"#";
    for (int shift = 20; shift >= 0; shift -= 4)
        out += hex[(color >> shift) & 0xF];
    out += '"';
}

} // namespace

Result<Svg> write_svg(const Box& box, const FontContext& font) {
    Svg result;
    result.width = box.width();
    result.height = box.height() + box.depth();
    result.depth = box.depth();
    // Negative spaces can make a box narrower than nothing, and SVG does not allow negative sizes.
    // The fields of the result keep the unclamped values.
    const float width = std::max(0.0f, result.width);
    const float height = std::max(0.0f, result.height);
    const float top = box.height();

    std::string& out = result.svg;
    // The size is an estimate to save reallocations. A box without data still gives a complete,
    // empty document.
    out.reserve(256 + (box.data() ? box.data()->items.size() * 600 : 0));
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    number(out, width);
    out += "\" height=\"";
    number(out, height);
    out += "\" viewBox=\"0 0 ";
    number(out, width);
    out += ' ';
    number(out, height);
    out += "\"><g fill=\"currentColor\">";
    if (box.data()) {
        for (const Item& item : box.data()->items) {
            switch (item.kind) {
            case ItemKind::Glyph: {
                const std::string& path = font.path(item.glyph);
                if (path.empty())
                    break;
                out += "<path";
                color_attribute(out, item.color);
                out += " transform=\"matrix(";
                // The matrix scales the outline, stretches it horizontally and moves it to its
                // place on the baseline. The negative vertical scale flips the outline, since font
                // outlines have y upwards.
                number(out, item.scale * item.stretch);
                out += " 0 0 ";
                number(out, -item.scale);
                out += ' ';
                number(out, item.x);
                out += ' ';
                number(out, top - item.y);
                out += ")\" d=\"";
                out += path;
                out += "\"/>";
                break;
            }
            case ItemKind::Rule: {
                out += "<rect";
                color_attribute(out, item.color);
                out += " x=\"";
                number(out, item.x);
                out += "\" y=\"";
                // A rectangle is placed by its upper edge, but item.y is the lower one: with top
                // 10, y 2 and h 1 this writes 7.
                number(out, top - (item.y + item.h));
                out += "\" width=\"";
                number(out, item.w);
                out += "\" height=\"";
                number(out, item.h);
                out += "\"/>";
                break;
            }
            case ItemKind::Stroke: {
                // A line as a filled quadrilateral, so that everything is filled alike.
                const float length = std::hypot(item.w, item.h);
                // A stroke without length has no direction, and the divisions below would be by
                // zero.
                if (length <= 0)
                    break;
                // This is the normal to the line, half the thickness long; item.scale holds the
                // thickness. For w 3, h 4 and thickness 1 it is (-0.4, 0.3).
                const float nx = -item.h / length * item.scale / 2;
                const float ny = item.w / length * item.scale / 2;
                const float points[4][2] = {{item.x + nx, item.y + ny},
                                            {item.x + item.w + nx, item.y + item.h + ny},
                                            {item.x + item.w - nx, item.y + item.h - ny},
                                            {item.x - nx, item.y - ny}};
                out += "<path";
                color_attribute(out, item.color);
                out += " d=\"";
                for (int i = 0; i < 4; ++i) {
                    out += i == 0 ? 'M' : 'L';
                    number(out, points[i][0]);
                    out += ' ';
                    number(out, top - points[i][1]);
                }
                out += "Z\"/>";
                break;
            }
            }
            // Checking after every item stops a huge formula early, before the whole string has
            // been built.
            if (out.size() > kMaxSvgBytes)
                return Error{"formula is too large to draw", 0};
        }
    }
    out += "</g></svg>";
    return result;
}

} // namespace mathtex::detail
