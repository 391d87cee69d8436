#pragma once

// The per-frame configuration of a MarkdownView: plugins, the code-block element, the link
// callback, the text size and the padding. The program builds one every frame and hands it to
// MarkdownView::configure(), which keeps what it needs and does nothing costly when the values
// match the ones it already holds.

#include "mdview/plugins.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace mdview {

struct Padding {
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float left = 0.0f;
    friend constexpr bool operator==(const Padding&, const Padding&) = default;
};

enum class PointerButton : std::uint8_t { None, Left, Middle, Right, Other };

// How a link was activated: with the mouse (the buttons held at press and at release) or
// otherwise (keyboard, accessibility), in which case both buttons are None.
struct LinkClick {
    bool from_mouse = false;
    PointerButton pressed = PointerButton::None;
    PointerButton released = PointerButton::None;
};

// The view's record of one code block shown as code, handed to the code-block element builder.
struct CodeBlockInfo {
    std::optional<std::string> lang; // first word of the info string
    std::string code;                // the block's text, exactly as shown
    std::uint64_t source_start = 0;
    std::uint64_t source_end = 0;
};

// The language of the view's own texts (its context menu). System follows the locale.
enum class ViewLanguage : std::uint8_t { System, English, Chinese };

struct ViewConfig {
    // Shared between frames and views; change it only through mutable_registry().
    std::shared_ptr<PluginRegistry> registry;
    // Gives the element shown at the top-right corner of each code block (or none).
    std::function<ui::ElementPtr(const CodeBlockInfo&)> code_block_element;
    // Called with a link's target as written in the document.
    std::function<void(const std::string& target, LinkClick click)> on_link;
    float text_size_rem = 1.0f;
    Padding padding_rem;
    bool selectable = true;
    // The program's interface language, for the context menu.
    ViewLanguage language = ViewLanguage::System;

    // The registry, made unique first: copied when another holder shares it, created when
    // there is none, so that a change never reaches another configuration.
    PluginRegistry& mutable_registry();
};

} // namespace mdview
