#pragma once

// Native renderer for Mermaid diagram text: one call from text to one SVG document.
//
// The SVG is written for Qt SVG: presentation attributes on every element, no CSS, no
// <foreignObject>, no markers; text as <text>/<tspan>. Its width and height attributes give
// the diagram's natural size in px with a matching viewBox.
//
// Labels are measured with Qt's font metrics, so a QGuiApplication (the offscreen platform is
// enough) must exist before render() is called; without one a rough estimate is used. render()
// may be called from any one thread at a time; calls from several threads are serialised where
// the layout engine needs it. Output is deterministic for the same text, options and fonts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace mermaid {

// The look asked for by the caller. A theme named inside the text (front matter or an init
// directive) wins over this one.
enum class Theme : std::uint8_t { Default, Dark };

constexpr Theme default_theme() {
    return Theme::Default;
}
constexpr Theme dark_theme() {
    return Theme::Dark;
}

// Spacing of layered layouts in px, as Mermaid's defaults.
struct LayoutOptions {
    double node_spacing = 50;   // between neighbours in one rank
    double rank_spacing = 50;   // between ranks
    double diagram_padding = 8; // around the whole drawing
};

constexpr LayoutOptions default_layout_options() {
    return {};
}

struct RenderOptions {
    Theme theme = Theme::Default;
    LayoutOptions layout = default_layout_options();
};

// A failed render. `message` is the human-readable form shown to users and already names the
// line (for example "Parse error on line 3: ..."); line and column are 1-based, 0 when the
// error has no position.
struct Error {
    std::string message;
    int line = 0;
    int column = 0;
};

// Either the SVG document or the error.
class Result {
public:
    Result(std::string svg)
        : m_value(std::move(svg)) {}
    Result(Error error)
        : m_value(std::move(error)) {}

    bool ok() const { return m_value.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Only when ok().
    const std::string& svg() const { return std::get<0>(m_value); }
    std::string take_svg() { return std::move(std::get<0>(m_value)); }
    // Only when !ok().
    const Error& error() const { return std::get<1>(m_value); }

private:
    std::variant<std::string, Error> m_value;
};

// Renders Mermaid text. Never throws; bad or oversized input gives an Error.
Result render(std::string_view text, const RenderOptions& options = {});

// Limits on untrusted input; past them render() fails with a message that names the limit.
inline constexpr std::size_t kMaxTextBytes = 1 << 20;
inline constexpr std::size_t kMaxLabelBytes = 16 * 1024;
inline constexpr std::size_t kMaxNodes = 5000;
inline constexpr std::size_t kMaxEdges = 10000;
inline constexpr std::size_t kMaxSubgraphDepth = 32;
inline constexpr std::size_t kMaxParticipants = 500;
inline constexpr std::size_t kMaxMessages = 10000;
inline constexpr std::size_t kMaxBlockDepth = 32;

} // namespace mermaid
