#pragma once

// Plugins of the Markdown view: elements of the program's own in place of chosen nodes.
//
// A plugin is a matcher and a renderer. The view offers every code block and display formula
// to the block matchers and every inline formula to the inline matchers, in list order; the
// first matcher that answers a CustomNode wins. The view then looks the renderer up by the
// node's name: a block renderer gives the element drawn in the block's place; an inline
// renderer may decline (the view then shows the node's plain text) or give an element with
// its depth below the baseline, which the view uses to sit the element on the line.
//
// Matchers and renderers are called on the UI thread while the view lays out and paints.
// Renderers run again whenever the view needs the element anew (the registry or the theme
// changed, the text size changed), so they should answer from their own caches.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Element;
using ElementPtr = std::shared_ptr<Element>;
} // namespace ui

namespace mdview {

enum class NodeKind : std::uint8_t { CodeBlock, DisplayMath, InlineMath };

// A parsed node as the matchers see it.
struct ParsedNode {
    NodeKind kind = NodeKind::CodeBlock;
    // Code blocks: the first word of the info string; absent for an indented block or a fence
    // without an info string. Always absent for formulas.
    std::optional<std::string> lang;
    // The code between the fences, or the TeX text between the "$$" or "$" delimiters.
    std::string value;
};

// What a matcher puts in a node's place.
struct CustomNode {
    std::string name;                        // the renderer's name
    std::shared_ptr<const std::any> payload; // the plugin's own data
    std::string plain_text;                  // shown (and searched) when the renderer declines
};

using Matcher = std::function<std::optional<CustomNode>(const ParsedNode&)>;

struct BlockRenderContext {
    float text_size_px = 16.0f;      // the view's body text size
    float available_width_px = 0.0f; // the column width the element is laid out in
};

using BlockRenderer = std::function<ui::ElementPtr(const CustomNode&, const BlockRenderContext&)>;

struct InlineContext {
    float font_size_px = 16.0f; // the size of the running text around the node
};

struct InlineElement {
    ui::ElementPtr element;
    float depth = 0.0f; // logical px by which the element reaches below the text baseline
};

using InlineRenderer =
    std::function<std::optional<InlineElement>(const CustomNode&, const InlineContext&)>;

struct PluginRegistry {
    std::vector<Matcher> block_matchers;
    std::vector<Matcher> inline_matchers;
    // Registering under a name already present replaces the renderer held there.
    std::map<std::string, BlockRenderer> block_renderers;
    std::map<std::string, InlineRenderer> inline_renderers;
};

// The text a plugin stored as its payload, when the payload holds a std::string.
const std::string* payload_string(const CustomNode& node);

} // namespace mdview
