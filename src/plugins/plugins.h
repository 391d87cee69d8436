#pragma once

// The Markdown view's plugins of this program: "mermaid" code blocks drawn as diagrams,
// "math-block" display formulas and "math-inline" formulas in running text. The Reader attaches
// them to the view's configuration in every frame, each time with new shared states.

#include "reader/texts.h"

#include <mdview/view_config.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvane::plugins {

using reader::UiLanguage;

// Called with a diagram's Mermaid text when the diagram is clicked; it holds a weak handle of
// the Reader and does nothing once the Reader is gone.
using OpenViewerCallback = std::shared_ptr<const std::function<void(const std::string& source)>>;

struct MermaidRendererState {
    // Without one, diagrams are drawn bare, not clickable.
    std::optional<OpenViewerCallback> open_viewer;
    UiLanguage language = UiLanguage::English;
};

mdview::ViewConfig with_mermaid_renderer(MermaidRendererState state, mdview::ViewConfig config);
mdview::ViewConfig with_math_block_renderer(UiLanguage language, mdview::ViewConfig config);
mdview::ViewConfig with_math_inline_renderer(mdview::ViewConfig config);

// The matchers, each answering a named custom node whose payload and plain text are copies of
// the node's text, or nothing.
std::optional<mdview::CustomNode> mermaid_block_matcher(const mdview::ParsedNode& node);
std::optional<mdview::CustomNode> math_block_matcher(const mdview::ParsedNode& node);
std::optional<mdview::CustomNode> math_inline_matcher(const mdview::ParsedNode& node);

// The node's payload text, or nothing when the payload holds none.
std::optional<std::string> payload_text(const mdview::CustomNode& node);

} // namespace orvane::plugins
