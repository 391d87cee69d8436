#pragma once
// Names and limits of the XDG desktop portal as this library uses it (Linux only).

namespace platform::portal {

inline constexpr const char* kService = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPath = "/org/freedesktop/portal/desktop";
inline constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
inline constexpr const char* kFileChooserInterface = "org.freedesktop.portal.FileChooser";
inline constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
inline constexpr const char* kAppearanceNamespace = "org.freedesktop.appearance";
inline constexpr const char* kColorSchemeKey = "color-scheme";

// A running portal answers in milliseconds; the limit only bounds a hung one, so that the
// window still starts (in the fallback appearance) or the fallback dialog still comes up.
inline constexpr int kSettingsTimeoutMs = 2000;
inline constexpr int kOpenFileCallTimeoutMs = 10000;

} // namespace platform::portal
