#pragma once
// The system's light or dark appearance, and notification when the user changes it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace platform {

// True when the system asks applications to use dark colours. Linux: the desktop portal's
// org.freedesktop.appearance color-scheme (1 = dark, 2 = light); when no portal answers
// within a short timeout, or it has no preference, GTK_THEME naming a ":dark" variant. Windows:
// HKCU\...\Themes\Personalize AppsUseLightTheme = 0. Light when nothing can be read.
// Linux needs a QCoreApplication for the portal; without one it uses the fallback only.
bool system_prefers_dark();

// The Linux decision from what was read: `portal_color_scheme` is the portal's value, or
// nothing when no portal answered.
bool prefers_dark_from(std::optional<std::uint32_t> portal_color_scheme,
                       std::string_view gtk_theme);

// Keeps a change notification alive; destroying it stops the notifications. Movable.
class AppearanceWatch {
public:
    class Impl;
    AppearanceWatch();
    explicit AppearanceWatch(std::unique_ptr<Impl> impl);
    AppearanceWatch(AppearanceWatch&&) noexcept;
    AppearanceWatch& operator=(AppearanceWatch&&) noexcept;
    ~AppearanceWatch();

    // False when no notification could be set up (Linux: no Qt application or session bus;
    // Windows: no Personalize key).
    bool active() const { return impl_ != nullptr; }

private:
    std::unique_ptr<Impl> impl_;
};

// Calls `on_change` with the new dark flag each time the system appearance changes.
// Linux: the portal's SettingChanged signal, delivered through the Qt event loop of the
// calling thread. Windows: a watcher thread; the callback runs on that thread. Callers that
// touch UI objects must therefore hop to their UI thread (e.g. QMetaObject::invokeMethod
// with a queued connection), which is correct on both systems.
[[nodiscard]] AppearanceWatch watch_system_appearance(std::function<void(bool dark)> on_change);

} // namespace platform
