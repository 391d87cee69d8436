#pragma once
// mathtex: a TeX math typesetter on the OpenType MATH table of an embedded STIX Two Math font.
//
// Use, in this order:
//   auto font = mathtex::load_math_font();            // once; shareable across threads
//   auto tree = mathtex::parse("\\frac{a}{b}");        // or an Error with a byte position
//   auto box  = mathtex::layout(*tree, mathtex::Style::Display, **font, {});
//   auto svg  = mathtex::to_svg(*box, **font, {});     // SVG bytes and metrics at base size
// or all at once with mathtex::render().
//
// Lengths are logical pixels at LayoutOptions::base_size. Nothing here throws on bad input:
// every failure, including a limit being reached, comes back as an Error.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace mathtex {

struct Error {
    std::string message;
    std::size_t position = 0; // byte offset into the TeX text (0 when not tied to the text)
};

// A value or an Error.
template <typename T>
class Result {
public:
    Result(T value)
        : state_(std::move(value)) {}
    Result(Error error)
        : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const Error& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Error> state_;
};

// The loaded math font: glyph metrics, the MATH table and outline caches. Immutable to callers
// and safe to use from several threads at once.
class FontContext;
using FontHandle = std::shared_ptr<const FontContext>;

// Makes a font context from the built-in STIX Two Math font. Fails when the font was not
// embedded at build time or cannot be read.
Result<FontHandle> load_math_font();

struct LayoutOptions {
    float base_size = 12; // font size in px of text style
};

enum class Style { Display, Text };

namespace detail {
struct Node;
struct BoxData;
} // namespace detail

// A parsed formula (macros already expanded). Cheap to copy.
class Formula {
public:
    Formula() = default;
    explicit Formula(std::shared_ptr<const detail::Node> root)
        : root_(std::move(root)) {}
    const detail::Node* root() const { return root_.get(); }

private:
    std::shared_ptr<const detail::Node> root_;
};

// A laid-out formula: its extent around the baseline, in px at the base size, and the glyphs
// and rules it draws. Cheap to copy.
class Box {
public:
    Box() = default;
    Box(float width, float height, float depth, std::shared_ptr<const detail::BoxData> data)
        : width_(width)
        , height_(height)
        , depth_(depth)
        , data_(std::move(data)) {}
    float width() const { return width_; }
    float height() const { return height_; } // above the baseline
    float depth() const { return depth_; }   // below the baseline
    const detail::BoxData* data() const { return data_.get(); }

private:
    float width_ = 0, height_ = 0, depth_ = 0;
    std::shared_ptr<const detail::BoxData> data_;
};

// An SVG document whose view box is the formula's box at the base size.
struct Svg {
    std::string svg;
    float width = 0;  // picture width
    float height = 0; // whole picture height: the box's height above plus depth below baseline
    float depth = 0;  // how far the picture reaches below the baseline
};

Result<Formula> parse(std::string_view tex);
Result<Box> layout(const Formula& formula, Style style, const FontContext& font,
                   const LayoutOptions& options = {});
// Everything not coloured by \color or \textcolor is filled with currentColor.
Result<Svg> to_svg(const Box& box, const FontContext& font, const LayoutOptions& options = {});

// parse, layout and to_svg in one call.
Result<Svg> render(std::string_view tex, Style style, const FontContext& font,
                   const LayoutOptions& options = {});

} // namespace mathtex
