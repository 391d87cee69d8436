/*
 * Builds the glue between the Markdown view and the program's diagram and formula drawing. Each
 * attachment function adds a matcher and a renderer to a view configuration and returns that
 * configuration. A matcher turns a parsed node into a custom node carrying a copy of its text, and
 * the renderer registered under the same name later draws that custom node. The names "mermaid",
 * "math-block" and "math-inline" therefore appear twice each, in a matcher and in its attachment,
 * and must be changed together.
 */
#include "plugins/plugins.h"

#include "plugins/math_formula.h"
#include "plugins/mermaid_block.h"

namespace orvane::plugins {

namespace {

// The payload holds a std::string, the exact type payload_text asks for; storing another type here
// would make payload_text answer nothing.
mdview::CustomNode custom_node(std::string name, const std::string& value) {
    return {std::move(name), std::make_shared<const std::any>(value), value};
}

// Ignores case for ASCII letters only and compares the whole tag: "Mermaid" matches, "mermaid2"
// does not. The length test comes first because the loop indexes kMermaid by positions in lang.
bool is_mermaid_language(const std::string& lang) {
    static constexpr std::string_view kMermaid = "mermaid";
    if (lang.size() != kMermaid.size())
        return false;
    for (std::size_t i = 0; i < lang.size(); ++i) {
        char c = lang[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != kMermaid[i])
            return false;
    }
    return true;
}

// The step the three attachments share: a unique registry, the matcher appended, the
// renderer put under the plugin's name (replacing one there before).
mdview::ViewConfig register_block_renderer(mdview::ViewConfig config, const std::string& name,
                                           mdview::Matcher matcher,
                                           mdview::BlockRenderer renderer) {
    mdview::PluginRegistry& registry = config.mutable_registry();
    // Matchers accumulate while renderers are keyed by name: attaching one plugin twice to the
    // same configuration leaves two matchers and only the later renderer.
    registry.block_matchers.push_back(std::move(matcher));
    registry.block_renderers.insert_or_assign(name, std::move(renderer));
    return config;
}

mdview::ViewConfig register_inline_renderer(mdview::ViewConfig config, const std::string& name,
                                            mdview::Matcher matcher,
                                            mdview::InlineRenderer renderer) {
    // Inline plugins have their own matcher list and renderer map, so these entries never replace
    // a block renderer of the same name.
    mdview::PluginRegistry& registry = config.mutable_registry();
    registry.inline_matchers.push_back(std::move(matcher));
    registry.inline_renderers.insert_or_assign(name, std::move(renderer));
    return config;
}

} // namespace

std::optional<std::string> payload_text(const mdview::CustomNode& node) {
    if (!node.payload)
        return std::nullopt;
    // The pointer form of any_cast gives null on a type mismatch, where the reference form would
    // throw.
    if (const auto* text = std::any_cast<std::string>(node.payload.get()))
        return *text;
    return std::nullopt;
}

std::optional<mdview::CustomNode> mermaid_block_matcher(const mdview::ParsedNode& node) {
    // The order of the tests matters: the language is dereferenced only once it is known to be
    // there.
    if (node.kind != mdview::NodeKind::CodeBlock || !node.lang || !is_mermaid_language(*node.lang))
        return std::nullopt;
    return custom_node("mermaid", node.value);
}

std::optional<mdview::CustomNode> math_block_matcher(const mdview::ParsedNode& node) {
    if (node.kind != mdview::NodeKind::DisplayMath)
        return std::nullopt;
    return custom_node("math-block", node.value);
}

std::optional<mdview::CustomNode> math_inline_matcher(const mdview::ParsedNode& node) {
    if (node.kind != mdview::NodeKind::InlineMath)
        return std::nullopt;
    return custom_node("math-inline", node.value);
}

mdview::ViewConfig with_mermaid_renderer(MermaidRendererState state, mdview::ViewConfig config) {
    // The lambdas outlive this call, so they share ownership of one immutable state; copying a
    // lambda copies the handle, not the state.
    auto shared = std::make_shared<const MermaidRendererState>(std::move(state));
    mdview::BlockRenderer renderer = [shared](const mdview::CustomNode& node,
                                              const mdview::BlockRenderContext&) {
        return render_mermaid_block(*shared, node);
    };
    mdview::Matcher matcher = [shared](const mdview::ParsedNode& node) {
        return mermaid_block_matcher(node);
    };
    return register_block_renderer(std::move(config), "mermaid", std::move(matcher),
                                   std::move(renderer));
}

mdview::ViewConfig with_math_block_renderer(UiLanguage language, mdview::ViewConfig config) {
    auto shared = std::make_shared<const UiLanguage>(language);
    mdview::BlockRenderer renderer = [shared](const mdview::CustomNode& node,
                                              const mdview::BlockRenderContext& context) {
        // The text size is read from the context at each drawing rather than captured, while the
        // language stays fixed from the time of attachment.
        return render_math_block(*shared, node, context.text_size_px);
    };
    mdview::Matcher matcher = [shared](const mdview::ParsedNode& node) {
        return math_block_matcher(node);
    };
    return register_block_renderer(std::move(config), "math-block", std::move(matcher),
                                   std::move(renderer));
}

mdview::ViewConfig with_math_inline_renderer(mdview::ViewConfig config) {
    mdview::InlineRenderer renderer = [](const mdview::CustomNode& node,
                                         const mdview::InlineContext& context) {
        return render_math_inline(node, context.font_size_px);
    };
    // With no state to share, the matcher function is passed directly instead of being wrapped in
    // a lambda.
    return register_inline_renderer(std::move(config), "math-inline", math_inline_matcher,
                                    std::move(renderer));
}

} // namespace orvane::plugins
