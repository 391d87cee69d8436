#include <platform/appearance.h>

#include <gtest/gtest.h>

namespace {

TEST(PrefersDarkFrom, PortalAnswerWinsAndGtkThemeIsTheFallback) {
    struct Case {
        std::optional<std::uint32_t> portal;
        const char* gtk_theme;
        bool expected;
    };
    const Case cases[] = {
        {1, "", true},
        {1, "Adwaita", true},
        {2, "Adwaita:dark", false}, // an explicit light preference beats the theme name
        {0, "Adwaita:dark", true},  // no preference: the theme decides
        {0, "", false},
        {std::nullopt, "", false}, // no portal, nothing set: light
        {std::nullopt, "Adwaita:dark", true},
        {std::nullopt, "Breeze:DARK", true},
        {std::nullopt, "Adwaita-dark", false}, // only the ":dark" variant syntax counts
        {std::nullopt, "dark", false},
        {std::nullopt, ":dar", false},
        {7, "", false}, // unknown future values: as no preference
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::prefers_dark_from(c.portal, c.gtk_theme), c.expected)
            << "portal " << (c.portal ? std::to_string(*c.portal) : "none") << ", GTK_THEME \""
            << c.gtk_theme << "\"";
    }
}

} // namespace
