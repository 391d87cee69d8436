#pragma once
// The interface language the program starts in, taken from the user's system settings.

#include <cstdint>
#include <string_view>

namespace platform {

enum class StartLanguage : std::uint8_t { Chinese, English };

// The language for this user: on Windows the user default UI language, on Linux the first
// language of the locale environment. Never fails; anything unknown gives English.
StartLanguage start_language();

// Windows rule: the primary language id is the low 10 bits of a LANGID; 4 is Chinese, so
// every Chinese variant (0x0804, 0x0404, 0x0C04, ...) gives Chinese.
StartLanguage language_from_langid(std::uint16_t langid);

// The locale variables as the process sees them; an empty view means unset or empty.
struct LocaleEnvironment {
    std::string_view language;    // LANGUAGE, a colon-separated priority list
    std::string_view lc_all;      // LC_ALL
    std::string_view lc_messages; // LC_MESSAGES
    std::string_view lang;        // LANG
};

// Linux rule: the first non-empty of LANGUAGE (its first entry), LC_ALL, LC_MESSAGES, LANG
// names the language ("zh_CN.UTF-8", "zh-TW", "zh@latin"); Chinese when its language code
// is "zh" in any case, English otherwise ("C", "POSIX", nothing set).
StartLanguage language_from_locale_env(const LocaleEnvironment& env);

// Reads LANGUAGE, LC_ALL, LC_MESSAGES and LANG from the process environment. The views
// point into the environment and stay valid until it changes.
LocaleEnvironment current_locale_environment();

} // namespace platform
