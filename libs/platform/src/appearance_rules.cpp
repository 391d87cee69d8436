// Dark-appearance rules shared by every build.

#include <platform/appearance.h>

namespace platform {
namespace {

// org.freedesktop.appearance color-scheme values.
constexpr std::uint32_t kPortalPrefersDark = 1;
constexpr std::uint32_t kPortalPrefersLight = 2;

bool names_dark_variant(std::string_view theme) {
    constexpr std::string_view kVariant = ":dark";
    for (std::size_t start = 0; start + kVariant.size() <= theme.size(); ++start) {
        bool same = true;
        for (std::size_t i = 0; i < kVariant.size() && same; ++i) {
            char c = theme[start + i];
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
            same = c == kVariant[i];
        }
        if (same) {
            return true;
        }
    }
    return false;
}

} // namespace

bool prefers_dark_from(std::optional<std::uint32_t> portal_color_scheme,
                       std::string_view gtk_theme) {
    if (portal_color_scheme == kPortalPrefersDark) {
        return true;
    }
    if (portal_color_scheme == kPortalPrefersLight) {
        return false;
    }
    // No portal, or a portal without a preference: GTK's "Name:dark" theme variant.
    return names_dark_variant(gtk_theme);
}

} // namespace platform
