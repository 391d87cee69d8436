/*
 * Draws Mermaid text as SVG and wraps it for the document view. render_mermaid_svg does the
 * drawing through a process-wide cache and returns either an image or an error message;
 * render_mermaid_block turns that into an error box, a plain picture, or a clickable figure with a
 * badge when the state has a viewer to open.
 */
#include "plugins/mermaid_block.h"

#include "plugins/error_box.h"
#include "plugins/render_cache.h"

#include <mermaid/mermaid.h>
#include <ui/theme.h>
#include <ui/units.h>

namespace orvane::plugins {

namespace {

// Flipped in the image identity of dark drawings, so the light and dark images of one text do not
// share an identity: hash 5 stays 5 in light and becomes 2^63 + 5 in dark.
constexpr std::uint64_t kDarkIdentityBit = std::uint64_t(1) << 63;

RenderCache<MermaidKey, DiagramResult>& diagram_cache() {
    static auto cache = new_render_cache<MermaidKey, DiagramResult>();
    return *cache;
}

ui::ElementPtr corner_badge() {
    const ui::Theme& theme = ui::theme();
    auto badge = ui::make_box();
    badge->width_mode = ui::WidthMode::Fit;
    badge->padding = ui::Edges::all(ui::rem_px(0.25f));
    badge->radius = ui::rem_px(0.375f);
    badge->border_width = 1;
    badge->border_color = theme.color(ui::ColorName::Border);
    badge->background = ui::with_opacity(theme.color(ui::ColorName::Background), 0.9f);
    badge->text_color = theme.color(ui::ColorName::MutedForeground);
    // Must match the group that render_mermaid_block gives the figure; the badge is tied to it by
    // this string.
    badge->shown_while_group = "mermaid-figure";
    badge->children.push_back(ui::make_icon(ui::IconName::Maximize2, ui::rem_px(0.875f)));
    return badge;
}

} // namespace

DiagramResult render_mermaid_svg(std::string_view text, bool dark) {
    std::uint64_t hash = text_hash(text);
    // The theme is drawn into the SVG itself, so dark has to be part of the key.
    return diagram_cache().lookup_or_render({hash, dark}, text, [&]() -> DiagramResult {
        mermaid::RenderOptions options{dark ? mermaid::dark_theme() : mermaid::default_theme(),
                                       mermaid::default_layout_options()};
        mermaid::Result result = mermaid::render(text, options);
        if (!result)
            return result.error().message;
        return ui::SvgImage::from_bytes(result.take_svg(), dark ? hash ^ kDarkIdentityBit : hash);
    });
}

ui::ElementPtr render_mermaid_block(const MermaidRendererState& state,
                                    const mdview::CustomNode& node) {
    std::string text = payload_text(node).value_or(std::string());
    // The theme is read while the block is built, so a figure built earlier keeps its old colours
    // until it is built again.
    DiagramResult result = render_mermaid_svg(text, ui::theme().is_dark());
    if (const auto* message = std::get_if<std::string>(&result))
        return render_error_box(
            std::string(reader::ui_text(reader::TextKey::MermaidFailed, state.language)), *message,
            text);

    auto picture = ui::make_box();
    auto image = ui::make_svg(std::get<ui::SvgImage>(result));
    image->max_width_fraction = 1.0f;
    picture->children.push_back(image);
    if (!state.open_viewer)
        return picture;

    auto figure = ui::make_box();
    figure->id = "mermaid-figure-" + std::to_string(text_hash(text));
    figure->group = "mermaid-figure";
    figure->cursor = Qt::PointingHandCursor;
    // The click comes after this function has returned, so the handler holds its own copies of the
    // text and the callback. Both the handle and what it refers to may be empty, and then a click
    // does nothing.
    figure->on_click = [text, callback = *state.open_viewer](const ui::ClickEvent&) {
        if (callback && *callback)
            (*callback)(text);
    };
    figure->children.push_back(picture);
    float inset = ui::rem_px(0.5f);
    figure->overlays.push_back(
        {ui::Inset{inset, inset, std::nullopt, std::nullopt}, corner_badge()});
    return figure;
}

std::size_t diagram_cache_size() {
    return diagram_cache().size();
}

} // namespace orvane::plugins
