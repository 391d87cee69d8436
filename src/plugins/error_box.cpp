/*
 * Builds the element that takes the place of a block that could not be drawn: one frame holding
 * two texts, the heading first and the source second. The formula and Mermaid block renderers both
 * end here on failure.
 */
#include "plugins/error_box.h"

#include <ui/theme.h>
#include <ui/units.h>

namespace orvane::plugins {

std::string error_box_heading(const std::string& title, const std::string& message) {
    // Without a message, as when render_math_block calls, the title stands alone with no trailing
    // colon.
    if (message.empty())
        return title;
    // The three bytes are U+FF1A in UTF-8, which brings its own spacing, so no blank is added.
    return title + "\xEF\xBC\x9A" + message;
}

ui::ElementPtr render_error_box(const std::string& title, const std::string& message,
                                const std::string& source) {
    const ui::Theme& theme = ui::theme();
    auto box = ui::make_box();
    box->padding = ui::Edges::all(ui::rem_px(0.75f));
    box->radius = ui::rem_px(0.375f);
    box->border_width = 1;
    box->border_color = ui::with_opacity(theme.color(ui::ColorName::DangerBackground), 0.4f);
    box->background = ui::with_opacity(theme.color(ui::ColorName::Muted), 0.4f);

    auto heading = ui::make_text(error_box_heading(title, message), ui::rem_px(0.875f));
    heading->text_color = theme.color(ui::ColorName::DangerBackground);
    box->children.push_back(heading);

    auto shown_source = ui::make_text(source, ui::rem_px(0.75f));
    shown_source->margin.top = ui::rem_px(0.5f);
    shown_source->text_color = theme.color(ui::ColorName::MutedForeground);
    box->children.push_back(shown_source);
    return box;
}

} // namespace orvane::plugins
