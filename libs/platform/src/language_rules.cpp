// Start-language rules shared by the Windows and the Linux builds.

#include <platform/start_language.h>

#include <cstdlib>

namespace platform {
namespace {

// The low ten bits of a LANGID hold the primary language and the upper six the sublanguage. Thus
// 0x0804 and 0x0C04 both reduce to 0x04 and count as Chinese.
constexpr std::uint16_t kPrimaryLanguageMask = 0x3FF;
constexpr std::uint16_t kPrimaryLanguageChinese = 0x04;

char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The language code of a locale name: what precedes the territory, codeset or modifier.
std::string_view language_code(std::string_view locale_name) {
    // "zh_CN.UTF-8" gives "zh". Without a separator `end` is npos and substr returns the whole
    // name.
    const auto end = locale_name.find_first_of("_-.@");
    return locale_name.substr(0, end);
}

bool is_chinese_code(std::string_view code) {
    return code.size() == 2 && ascii_lower(code[0]) == 'z' && ascii_lower(code[1]) == 'h';
}

// Only the first non-empty entry counts: ":de:zh" gives "de", and the later "zh" is not
// considered.
std::string_view first_list_entry(std::string_view list) {
    while (!list.empty()) {
        const auto colon = list.find(':');
        const auto entry = list.substr(0, colon);
        if (!entry.empty()) {
            return entry;
        }
        if (colon == std::string_view::npos) {
            break;
        }
        list.remove_prefix(colon + 1);
    }
    return {};
}

std::string_view env_or_empty(const char* name) {
    const char* value = std::getenv(name);
    // A string_view must not be built from a null pointer. The view refers to the environment's
    // own storage, so it does not survive a change to that variable.
    return value ? std::string_view(value) : std::string_view();
}

} // namespace

StartLanguage language_from_langid(std::uint16_t langid) {
    return (langid & kPrimaryLanguageMask) == kPrimaryLanguageChinese ? StartLanguage::Chinese
                                                                      : StartLanguage::English;
}

StartLanguage language_from_locale_env(const LocaleEnvironment& env) {
    std::string_view chosen = first_list_entry(env.language);
    // LANGUAGE comes first, then the first non-empty one of LC_ALL, LC_MESSAGES and LANG. If all
    // are empty, the code is empty too and the result is English.
    for (std::string_view candidate : {env.lc_all, env.lc_messages, env.lang}) {
        if (!chosen.empty()) {
            break;
        }
        chosen = candidate;
    }
    return is_chinese_code(language_code(chosen)) ? StartLanguage::Chinese : StartLanguage::English;
}

LocaleEnvironment current_locale_environment() {
    return LocaleEnvironment{env_or_empty("LANGUAGE"), env_or_empty("LC_ALL"),
                             env_or_empty("LC_MESSAGES"), env_or_empty("LANG")};
}

} // namespace platform
