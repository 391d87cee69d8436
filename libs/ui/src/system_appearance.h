#pragma once

// The system's light/dark appearance, through libs/platform when it is part of the build.

#include <functional>

namespace ui::detail {

bool system_prefers_dark();
// Calls `on_change` (possibly on another thread) whenever the system appearance changes.
void watch_system_appearance(std::function<void(bool dark)> on_change);

} // namespace ui::detail
