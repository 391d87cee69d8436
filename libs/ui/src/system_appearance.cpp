#include "system_appearance.h"

#if defined(VELLOQ_UI_HAVE_PLATFORM)
#include <platform/appearance.h>

#include <optional>
#endif

#include <utility>

namespace ui::detail {

#if defined(VELLOQ_UI_HAVE_PLATFORM)

bool system_prefers_dark() {
    return platform::system_prefers_dark();
}

void watch_system_appearance(std::function<void(bool dark)> on_change) {
    // One watch for the life of the process; a second call replaces the first.
    static std::optional<platform::AppearanceWatch> watch;
    watch.reset();
    watch.emplace(platform::watch_system_appearance(std::move(on_change)));
}

#else

// Without the platform layer the system counts as light and never changes.
bool system_prefers_dark() {
    return false;
}

void watch_system_appearance(std::function<void(bool dark)>) {}

#endif

} // namespace ui::detail
