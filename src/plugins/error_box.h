#pragma once

#include <ui/element.h>

#include <string>

namespace orvane::plugins {

// The box shown in place of a diagram or display formula that failed: a tinted frame with the
// heading (the title, and after a full-width colon the message when there is one) and the
// block's source below it. Colours are the theme's at the moment the box is built.
ui::ElementPtr render_error_box(const std::string& title, const std::string& message,
                                const std::string& source);

// The heading text alone.
std::string error_box_heading(const std::string& title, const std::string& message);

} // namespace orvane::plugins
